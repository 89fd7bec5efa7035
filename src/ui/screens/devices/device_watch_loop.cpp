#include "ui/screens/devices/device_watch_loop.h"

#include <algorithm>

#include "api/activation_api.h"
#include "api/device_watch.h"
#include "core/session.h"

DeviceWatchLoop::DeviceWatchLoop(Session* session, ActivationApi* api, QObject* parent)
    : QObject(parent), m_session(session), m_api(api), m_reconnect(new QTimer(this)) {
  m_reconnect->setSingleShot(true);
  connect(m_reconnect, &QTimer::timeout, this, &DeviceWatchLoop::startWatch);
  connect(session, &Session::changed, this, [this] {
    if (!m_session->isSignedIn()) stop();
  });
}

DeviceWatchLoop::~DeviceWatchLoop() {
  // Silently: whoever listens may be going away too.
  m_reconnect->stop();
  m_watch.reset();
}

void DeviceWatchLoop::stop() {
  m_reconnect->stop();
  m_watch.reset();
  setLive(false);
}

void DeviceWatchLoop::startWatch() {
  m_reconnect->stop();
  m_watch.reset();
  if (!m_session || !m_session->isSignedIn()) return;
  setLive(false);
  m_watch = m_api->watchDevices(m_fromSeq);
  // One flag per stream: an error followed by completion ends it once.
  auto ended = std::make_shared<bool>(false);
  DeviceWatch* watch = m_watch.get();
  // Live once the service confirms the stream, before any event; the wait count still starts over
  // only with an event.
  connect(watch, &DeviceWatch::opened, this, [this] { setLive(true); });
  connect(watch, &DeviceWatch::received, this, &DeviceWatchLoop::onEvent);
  connect(watch, &DeviceWatch::failed, this, [this, ended](const ApiException& error) {
    if (std::exchange(*ended, true)) return;
    streamEnded(error);
  });
  connect(watch, &DeviceWatch::completed, this, [this, ended] {
    if (std::exchange(*ended, true)) return;
    streamEnded(std::nullopt);
  });
}

void DeviceWatchLoop::onEvent(const varnet::activation::v1::DeviceEvent& event, qint64 count) {
  m_fromSeq = event.seq();
  m_attempt = 0;
  m_eventCount += count;
  setLive(true);
  emit eventReceived(event.device());
}

QCoro::Task<> DeviceWatchLoop::streamEnded(std::optional<ApiException> error) {
  QPointer guard(this);
  setLive(false);
  if (!m_session || !m_session->isSignedIn()) co_return;
  if (error && error->code() == ApiException::kUnauthenticated) {
    QPointer<Session> session = m_session;
    try {
      co_await session->accessToken(true);
    } catch (...) {
      // A refused refresh signs the session out; any other failure still leads to a reconnect.
    }
    if (!guard || !session || !session->isSignedIn()) co_return;
  }
  scheduleReconnect();
}

void DeviceWatchLoop::scheduleReconnect() {
  m_reconnect->stop();
  const size_t index = std::min<size_t>(static_cast<size_t>(m_attempt), kReconnectDelays.size() - 1);
  ++m_attempt;
  m_reconnect->start(kReconnectDelays[index]);
}

std::optional<std::chrono::milliseconds> DeviceWatchLoop::pendingReconnect() const {
  if (!m_reconnect->isActive()) return std::nullopt;
  return m_reconnect->intervalAsDuration();
}

void DeviceWatchLoop::reconnectNow() {
  if (m_reconnect->isActive()) startWatch();
}

void DeviceWatchLoop::setLive(bool live) {
  if (m_live == live) return;
  m_live = live;
  emit liveChanged(live);
}
