/*
 * Keeps devices in order, in an array of slots with free room at both ends, and converts between
 * ids and rows in logarithmic time. A hash leads from an id to its slot, and a Fenwick tree counts
 * the shown slots. The range from m_front up to m_back holds the devices, with gaps where some
 * were removed. Array, hash and tree have to change together, which put, remove, setShown and
 * relayout see to.
 */
#include "ui/screens/devices/device_order.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Also the slack remove allows before compacting, so that short lists are not laid out again at
// every change.
constexpr int kMinimumCapacity = 64;

}  // namespace

bool DeviceOrder::isShown(const QString& id) const {
  const auto it = m_slotOf.constFind(id);
  return it != m_slotOf.constEnd() && m_slots[static_cast<size_t>(*it)].shown;
}

void DeviceOrder::prepend(const QString& id, bool shown, Device device) {
  if (contains(id)) return;
  // No slot is left ahead of the first; laying out anew centres the devices and makes room.
  if (m_front == 0) relayout();
  put(--m_front, id, shown, std::move(device));
}

void DeviceOrder::append(const QString& id, bool shown, Device device) {
  if (contains(id)) return;
  if (m_back == capacity()) relayout();
  put(m_back++, id, shown, std::move(device));
}

void DeviceOrder::put(int slot, const QString& id, bool shown, Device&& device) {
  Slot& s = m_slots[static_cast<size_t>(slot)];
  s.id = id;
  // Swapping avoids a copy of the message; the caller's device is given up.
  s.device.Swap(&device);
  s.held = true;
  s.shown = shown;
  m_slotOf.insert(id, slot);
  if (shown) add(slot, 1);
}

void DeviceOrder::remove(const QString& id) {
  const auto it = m_slotOf.constFind(id);
  if (it == m_slotOf.constEnd()) return;
  const int slot = *it;
  m_slotOf.erase(it);
  Slot& s = m_slots[static_cast<size_t>(slot)];
  // Counted out before the slot is cleared, since clearing also drops the shown flag.
  if (s.shown) add(slot, -1);
  s = Slot{};
  while (m_front < m_back && !m_slots[static_cast<size_t>(m_front)].held) ++m_front;
  while (m_back > m_front && !m_slots[static_cast<size_t>(m_back - 1)].held) --m_back;
  // Gaps inside the range stay until they outweigh what is held: with 10 devices left, a range of
  // more than 84 slots is compacted.
  if (m_back - m_front > 2 * size() + kMinimumCapacity) relayout();
}

void DeviceOrder::setShown(const QString& id, bool shown) {
  const auto it = m_slotOf.constFind(id);
  if (it == m_slotOf.constEnd()) return;
  Slot& s = m_slots[static_cast<size_t>(*it)];
  // Without this check a repeated call would count the slot twice in the tree.
  if (s.shown == shown) return;
  s.shown = shown;
  add(*it, shown ? 1 : -1);
}

void DeviceOrder::clear() {
  *this = DeviceOrder();
}

// Defined for hidden ids as well: one lying between rows 1 and 2 has rank 2.
int DeviceOrder::rank(const QString& id) const {
  const auto it = m_slotOf.constFind(id);
  return it == m_slotOf.constEnd() ? -1 : prefix(*it);
}

int DeviceOrder::rowOf(const QString& id) const {
  return isShown(id) ? rank(id) : -1;
}

const DeviceOrder::Device* DeviceOrder::find(const QString& id) const {
  const auto it = m_slotOf.constFind(id);
  return it == m_slotOf.constEnd() ? nullptr : &m_slots[static_cast<size_t>(*it)].device;
}

DeviceOrder::Device* DeviceOrder::find(const QString& id) {
  const auto it = m_slotOf.constFind(id);
  return it == m_slotOf.constEnd() ? nullptr : &m_slots[static_cast<size_t>(*it)].device;
}

std::optional<DeviceOrder::Place> DeviceOrder::place(const QString& id) {
  const auto it = m_slotOf.constFind(id);
  if (it == m_slotOf.constEnd()) return std::nullopt;
  Slot& s = m_slots[static_cast<size_t>(*it)];
  return Place{.shown = s.shown, .rank = prefix(*it), .device = &s.device};
}

const DeviceOrder::Device* DeviceOrder::deviceAt(int row) const {
  const int slot = slotAt(row);
  return slot < 0 ? nullptr : &m_slots[static_cast<size_t>(slot)].device;
}

QString DeviceOrder::idAt(int row) const {
  const int slot = slotAt(row);
  return slot < 0 ? QString() : m_slots[static_cast<size_t>(slot)].id;
}

int DeviceOrder::slotAt(int row) const {
  if (row < 0 || row >= m_shown) return -1;
  // The deepest position whose prefix count stays at or below row; the slot after it holds the
  // shown id number row.
  int position = 0;
  int remaining = row;
  // Walks down the tree by halving steps. With capacity 64, slots 32, 33 and 35 shown and row 2
  // wanted, node 32 counts 0 and is passed, node 34 adds 2 and leaves 0 remaining, node 35 adds 0,
  // and the result is slot 35.
  for (int step = static_cast<int>(std::bit_floor(static_cast<unsigned>(capacity()))); step > 0; step >>= 1) {
    const int next = position + step;
    if (next <= capacity() && m_tree[static_cast<size_t>(next)] <= remaining) {
      position = next;
      remaining -= m_tree[static_cast<size_t>(next)];
    }
  }
  return position;
}

void DeviceOrder::add(int slot, int delta) {
  m_shown += delta;
  // Nodes count from 1, so slot 4 is node 5; adding the lowest set bit leads on to 6, 8, 16 and so
  // forth, the nodes whose ranges include it.
  for (int i = slot + 1; i <= capacity(); i += i & -i) m_tree[static_cast<size_t>(i)] += delta;
}

// Counts the shown slots before this one, itself excluded: for slot 6, node 6 covers slots 4 and
// 5, and node 4 covers slots 0 to 3.
int DeviceOrder::prefix(int slot) const {
  int sum = 0;
  for (int i = slot; i > 0; i -= i & -i) sum += m_tree[static_cast<size_t>(i)];
  return sum;
}

// Closes the gaps and centres the devices: 100 held get 200 slots and occupy 50 to 149. Slots
// move, so pointers to devices handed out earlier no longer hold.
void DeviceOrder::relayout() {
  const int held = size();
  const int newCapacity = std::max(kMinimumCapacity, 2 * held);
  std::vector<Slot> laidOut(static_cast<size_t>(newCapacity));
  int next = (newCapacity - held) / 2;
  const int front = next;
  for (int slot = m_front; slot < m_back; ++slot) {
    Slot& s = m_slots[static_cast<size_t>(slot)];
    if (!s.held) continue;
    m_slotOf[s.id] = next;
    laidOut[static_cast<size_t>(next++)] = std::move(s);
  }
  m_slots = std::move(laidOut);
  m_front = front;
  m_back = next;
  // The tree built in one pass: each node hands its count on to its parent.
  m_tree.assign(static_cast<size_t>(newCapacity) + 1, 0);
  // Ascending order matters: a parent's number is higher than its children's, so a node's count is
  // complete before it is passed on.
  for (int i = 1; i <= newCapacity; ++i) {
    m_tree[static_cast<size_t>(i)] += m_slots[static_cast<size_t>(i - 1)].shown ? 1 : 0;
    const int parent = i + (i & -i);
    if (parent <= newCapacity) m_tree[static_cast<size_t>(parent)] += m_tree[static_cast<size_t>(i)];
  }
}
