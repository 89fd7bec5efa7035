#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/device_watch.h"

// What a watch's source holds for the UI thread while that thread lags: the confirmation, the
// events and the end, in order, where a newer event of a device takes the place of an older one of
// the same device that still waits, when it supersedes it (below). The merged event is the newer
// one, moved to where it arrived, and counts the events it stands for; so what is handed over is a
// part of the service's stream in the service's order, every seq in it is one the service sent,
// and the last seq is always the service's last. At most one event waits for each device in each
// status and account it passed through. Not thread-safe: its owner locks.
class DeviceWatchBacklog final {
 public:
  using DeviceEvent = DeviceWatch::DeviceEvent;
  using Item = DeviceWatch::Item;
  using Batch = std::vector<Item>;

  // newer can stand in for older, which came before it and has not been handed over: both carry
  // the complete record of one device after its change, so the newer record holds everything the
  // older one did. The kind is not compared: it names the change, which no subscriber reads. An
  // event that moves the device to another status or account is kept apart, since the devices list
  // takes a row out of a filtered view and puts it back at the top when it returns. Events without
  // a device id, or out of order, never merge.
  static bool supersedes(const DeviceEvent& older, const DeviceEvent& newer);

  void push(Item item);
  std::size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  // Everything waiting, in order; leaves the backlog empty.
  Batch take();

 private:
  struct Key {
    std::string deviceId;
    int status;
    std::string accountId;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  static Key keyOf(const DeviceEvent& event);

  std::list<DeviceWatch::Item> m_items;
  // The newest waiting event of each key.
  std::unordered_map<Key, std::list<DeviceWatch::Item>::iterator, KeyHash> m_newest;
};
