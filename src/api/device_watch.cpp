#include "api/device_watch.h"

#include <utility>

DeviceWatch::DeviceWatch(QObject* parent) : QObject(parent) {}

DeviceWatch::~DeviceWatch() {
  cancel();
}

void DeviceWatch::setCanceller(std::function<void()> canceller) {
  m_canceller = std::move(canceller);
}

void DeviceWatch::deliver(varnet::activation::v1::DeviceEvent event) {
  if (!isActive()) return;
  QMetaObject::invokeMethod(
      this,
      [this, event = std::move(event)] {
        if (!m_cancelled) emit received(event);
      },
      Qt::QueuedConnection);
}

void DeviceWatch::fail(ApiException error) {
  if (!isActive()) return;
  m_sourceEnded = true;
  QMetaObject::invokeMethod(
      this,
      [this, error = std::move(error)] {
        if (!m_cancelled) emit failed(error);
      },
      Qt::QueuedConnection);
}

void DeviceWatch::complete() {
  if (!isActive()) return;
  m_sourceEnded = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!m_cancelled) emit completed();
      },
      Qt::QueuedConnection);
}

void DeviceWatch::cancel() {
  if (m_cancelled) return;
  m_cancelled = true;
  // A source that already ended has nothing left to stop.
  if (!m_sourceEnded && m_canceller) std::exchange(m_canceller, nullptr)();
}
