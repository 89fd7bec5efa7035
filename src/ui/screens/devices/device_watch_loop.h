#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "activation/v1/activation.pb.h"
#include "core/api_exception.h"

class ActivationApi;
class DeviceWatch;
class Session;

// Keeps the device watch running: opens it from the last event seen, and when a stream ends for
// any reason opens it again after a growing wait (1, 2, 4, 8, 15, then 30 s), the count starting
// over only when an event arrives. A stream is live from the service's confirmation (or its first
// event) until it ends. A stream refused as unauthenticated first forces a token
// refresh. While the session is signed out nothing is open and nothing is armed. Destroying the
// loop ends its stream and its timer.
class DeviceWatchLoop final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::array<std::chrono::milliseconds, 6> kReconnectDelays = {
      std::chrono::seconds(1), std::chrono::seconds(2),  std::chrono::seconds(4),
      std::chrono::seconds(8), std::chrono::seconds(15), std::chrono::seconds(30)};

  DeviceWatchLoop(Session* session, ActivationApi* api, QObject* parent = nullptr);
  ~DeviceWatchLoop() override;

  // (Re)opens the watch from the last event seen; cancels a pending reconnect.
  void startWatch();

  // The running stream is confirmed by the service, or has brought an event.
  bool isLive() const { return m_live; }
  qint64 fromSeq() const { return m_fromSeq; }
  // The service's events received since the loop was made, those the watch merged into a newer one
  // included; never reset.
  qint64 eventCount() const { return m_eventCount; }
  bool isWatching() const { return m_watch != nullptr; }
  // The wait of the armed reconnect, or none.
  std::optional<std::chrono::milliseconds> pendingReconnect() const;
  // Runs the armed reconnect at once (for tests, which do not wait real seconds).
  void reconnectNow();

 signals:
  // After fromSeq, live and the event count took the event in.
  void eventReceived(const varnet::activation::v1::Device& device);
  void liveChanged(bool live);

 private:
  void onEvent(const varnet::activation::v1::DeviceEvent& event, qint64 count);
  QCoro::Task<> streamEnded(std::optional<ApiException> error);
  void scheduleReconnect();
  void stop();
  void setLive(bool live);

  QPointer<Session> m_session;
  ActivationApi* m_api;
  std::unique_ptr<DeviceWatch> m_watch;
  // A child, so that it goes with the loop.
  QTimer* m_reconnect;
  qint64 m_fromSeq = 0;
  qint64 m_eventCount = 0;
  int m_attempt = 0;
  bool m_live = false;
};
