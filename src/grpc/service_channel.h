#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <grpcpp/channel.h>

// The channel to one service process as calls see it. grpc++ has no lifetime for a client's
// connection, so this one keeps it: once the channel is older than the lifetime, the next call
// gets a new channel (and with it a new connection), while calls and streams already running
// keep the one they started on until they end. UI thread only.
class ServiceChannel final {
 public:
  // A new channel, or null when none can be built (then every call finds none).
  using Factory = std::function<std::shared_ptr<grpc::Channel>()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kLifetime = std::chrono::seconds(3000);

  explicit ServiceChannel(Factory factory, std::chrono::milliseconds lifetime = kLifetime, Clock clock = {});

  // The channel for a call that starts now.
  std::shared_ptr<grpc::Channel> current();

 private:
  Factory m_factory;
  std::chrono::milliseconds m_lifetime;
  Clock m_clock;
  std::shared_ptr<grpc::Channel> m_channel;
  std::chrono::steady_clock::time_point m_madeAt;
};

// A generated service client on the current channel, remade when the channel is.
template <typename Service>
class ServiceStub final {
 public:
  using Stub = typename Service::Stub;

  explicit ServiceStub(ServiceChannel* channel) : m_channel(channel) {}

  // Null when there is no channel. A call holds the client (and so its channel) until it ends.
  std::shared_ptr<Stub> current() {
    std::shared_ptr<grpc::Channel> channel = m_channel->current();
    if (channel != m_madeOn) {
      m_madeOn = channel;
      m_stub = channel ? std::shared_ptr<Stub>(Service::NewStub(channel)) : nullptr;
    }
    return m_stub;
  }

 private:
  ServiceChannel* m_channel;
  std::shared_ptr<grpc::Channel> m_madeOn;
  std::shared_ptr<Stub> m_stub;
};
