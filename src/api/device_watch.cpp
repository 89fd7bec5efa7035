#include "api/device_watch.h"

#include <utility>

#include <QPointer>

DeviceWatch::DeviceWatch(QObject* parent) : QObject(parent) {}

DeviceWatch::~DeviceWatch() {
  cancel();
}

void DeviceWatch::setCanceller(std::function<void()> canceller) {
  m_canceller = std::move(canceller);
}

void DeviceWatch::confirm() {
  if (accept(Opened{})) scheduleEmission();
}

void DeviceWatch::deliver(DeviceEvent event) {
  if (accept(std::move(event))) scheduleEmission();
}

void DeviceWatch::fail(ApiException error) {
  if (accept(End{.failure = std::make_unique<ApiException>(std::move(error))})) scheduleEmission();
}

void DeviceWatch::complete() {
  if (accept(End{})) scheduleEmission();
}

void DeviceWatch::handOver(std::vector<Item> items) {
  bool accepted = false;
  for (Item& item : items) accepted = accept(std::move(item)) || accepted;
  if (accepted) emitPending();
}

bool DeviceWatch::accept(Item item) {
  if (!isActive()) return false;
  if (std::holds_alternative<Opened>(item) && std::exchange(m_confirmed, true)) return false;
  if (std::holds_alternative<End>(item)) m_sourceEnded = true;
  m_pending.push_back(std::move(item));
  return true;
}

void DeviceWatch::scheduleEmission() {
  if (m_emissionQueued) return;
  m_emissionQueued = true;
  // Queued on this object, so it dies with the watch.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_emissionQueued = false;
        emitPending();
      },
      Qt::QueuedConnection);
}

void DeviceWatch::emitPending() {
  QPointer guard(this);
  // One item at a time off the front, so a nested event loop in a handler carries on in order
  // where this turn left off.
  while (!m_pending.empty() && !m_cancelled) {
    Item item = std::move(m_pending.front());
    m_pending.pop_front();
    if (const auto* event = std::get_if<Event>(&item)) {
      emit received(event->event, event->count);
    } else if (std::holds_alternative<Opened>(item)) {
      emit opened();
    } else if (const auto& failure = std::get<End>(item).failure) {
      emit failed(*failure);
    } else {
      emit completed();
    }
    if (!guard) return;
  }
  // Cancelled: nothing pending is ever emitted.
  if (m_cancelled) m_pending.clear();
}

void DeviceWatch::cancel() {
  if (m_cancelled) return;
  m_cancelled = true;
  m_pending.clear();
  // A source that already ended has nothing left to stop.
  if (!m_sourceEnded && m_canceller) std::exchange(m_canceller, nullptr)();
}
