#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QString>

#include "activation/v1/activation.pb.h"

// The listed devices in their order, and which of them are shown (all of them unless a search hides
// some). Every operation costs O(log n), amortised: an id takes a slot in an array with free room
// at both ends, so putting an id first or last moves nothing; removing one empties its slot; and
// a Fenwick tree over the slots counts the shown ones, so the row of an id (shown slots before
// it) and the id of a row (the slot holding the n-th shown one) are both a walk down the tree.
// The array is laid out afresh, in O(n), only when an end runs out of room or empty slots
// outnumber the held ones, which is at most once per n operations.
class DeviceOrder final {
 public:
  using Device = varnet::activation::v1::Device;

  int size() const { return static_cast<int>(m_slotOf.size()); }
  int shownCount() const { return m_shown; }
  bool contains(const QString& id) const { return m_slotOf.contains(id); }
  bool isShown(const QString& id) const;

  void prepend(const QString& id, bool shown, Device device = {});
  void append(const QString& id, bool shown, Device device = {});
  void remove(const QString& id);
  void setShown(const QString& id, bool shown);
  void clear();

  // The device held under id, or null; valid until the next change of the order.
  const Device* find(const QString& id) const;
  Device* find(const QString& id);
  // The device at a row of the shown ids, or null.
  const Device* deviceAt(int row) const;

  // How many shown ids stand before id: its row while it is shown, and the row it takes when it
  // becomes shown. -1 for an id not held.
  int rank(const QString& id) const;
  // The row of a shown id, or -1 for one not shown or not held.
  int rowOf(const QString& id) const;
  // The id at a row of the shown ids; empty for a row out of range.
  QString idAt(int row) const;
  // Everything a change of a held id needs, from one look-up: whether it is shown and its rank.
  struct Place {
    bool shown = false;
    int rank = -1;
    Device* device = nullptr;
  };
  std::optional<Place> place(const QString& id);

  // Calls f(id) for every id held, in order.
  template <typename F>
  void forEach(F&& f) const {
    for (int slot = m_front; slot < m_back; ++slot)
      if (m_slots[static_cast<size_t>(slot)].held) f(m_slots[static_cast<size_t>(slot)].id);
  }

 private:
  struct Slot {
    QString id;
    Device device;
    bool held = false;
    bool shown = false;
  };

  int capacity() const { return static_cast<int>(m_slots.size()); }
  void put(int slot, const QString& id, bool shown, Device&& device);
  int slotAt(int row) const;
  void add(int slot, int delta);
  int prefix(int slot) const;
  // Lays the held ids out again in an array with room for about n more at each end.
  void relayout();

  std::vector<Slot> m_slots;
  // 1-based Fenwick tree of the shown slots.
  std::vector<int> m_tree{0};
  QHash<QString, int> m_slotOf;
  int m_front = 0;
  int m_back = 0;
  int m_shown = 0;
};
