/*
 * Queues items in a list and uses a hash map of list iterators to find the waiting event a new one
 * may replace. List iterators survive appends and splices, which keeps the map valid until take()
 * empties both together.
 */
#include "api/device_watch_backlog.h"

#include <functional>
#include <utility>

bool DeviceWatchBacklog::supersedes(const DeviceEvent& older, const DeviceEvent& newer) {
  return !older.device().id().empty() && newer.seq() > older.seq() && keyOf(older) == keyOf(newer);
}

DeviceWatchBacklog::Key DeviceWatchBacklog::keyOf(const DeviceEvent& event) {
  return Key{.deviceId = event.device().id(),
             .status = event.device().status(),
             .accountId = event.device().account_id()};
}

std::size_t DeviceWatchBacklog::KeyHash::operator()(const Key& key) const {
  const std::size_t id = std::hash<std::string>()(key.deviceId);
  // The shifts keep equal device and account texts from cancelling out, as a plain exclusive or
  // would.
  return id ^ (std::hash<std::string>()(key.accountId) + 0x9e3779b9 + (id << 6) + (id >> 2)) ^
         std::hash<int>()(key.status);
}

void DeviceWatchBacklog::push(Item item) {
  auto* event = std::get_if<DeviceWatch::Event>(&item);
  if (!event || event->event.device().id().empty()) {
    m_items.push_back(std::move(item));
    return;
  }
  Key key = keyOf(event->event);
  const auto found = m_newest.find(key);
  if (found == m_newest.end()) {
    m_items.push_back(std::move(item));
    m_newest.emplace(std::move(key), std::prev(m_items.end()));
    return;
  }
  auto& waiting = std::get<DeviceWatch::Event>(*found->second);
  if (supersedes(waiting.event, event->event)) {
    // Added before the assignment below overwrites the old count. With seq 5 and 7 of one key and
    // seq 6 of another device between them, the list ends as 6, then 7 with count 2.
    event->count += waiting.count;
    waiting = std::move(*event);
    // Where the newer one arrived: after everything that came before it.
    m_items.splice(m_items.end(), m_items, found->second);
    return;
  }
  m_items.push_back(std::move(item));
  found->second = std::prev(m_items.end());
}

DeviceWatchBacklog::Batch DeviceWatchBacklog::take() {
  Batch out;
  out.reserve(m_items.size());
  for (Item& item : m_items) out.push_back(std::move(item));
  m_items.clear();
  m_newest.clear();
  return out;
}
