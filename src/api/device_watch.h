#pragma once

#include <functional>

#include <QObject>

#include "activation/v1/activation.pb.h"
#include "core/api_exception.h"

// One open subscription to the device stream, owned by whoever asked for it.
//
// The consumer connects to received(), then to failed() or completed(), exactly one of which ends
// the watch. cancel(), or destroying the watch, stops every later emission, including of events
// the source has already handed over, and tells the source to stop.
//
// The source (the backend that made the watch) feeds it with deliver(), fail() and complete()
// from the watch's own thread, the UI thread. Emissions are queued, so a consumer that connects
// right after watchDevices() returns misses nothing. After fail() or complete() further calls
// are ignored.
class DeviceWatch final : public QObject {
  Q_OBJECT

 public:
  explicit DeviceWatch(QObject* parent = nullptr);
  ~DeviceWatch() override;

  // Neither ended by the source nor cancelled.
  bool isActive() const { return !m_sourceEnded && !m_cancelled; }
  bool isCancelled() const { return m_cancelled; }

  // Called at most once, on the first cancel() or on destruction, and only while the source has
  // not ended the watch. It runs while the watch may be being destroyed: it must not touch it.
  void setCanceller(std::function<void()> canceller);

  void deliver(varnet::activation::v1::DeviceEvent event);
  void fail(ApiException error);
  void complete();

 public slots:
  void cancel();

 signals:
  void received(const varnet::activation::v1::DeviceEvent& event);
  void failed(const ApiException& error);
  void completed();

 private:
  bool m_sourceEnded = false;
  bool m_cancelled = false;
  std::function<void()> m_canceller;
};
