#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include <grpcpp/support/client_callback.h>
#include <grpcpp/support/status.h>

#include "grpc/ui_relay.h"

// The reactions of one unary call: notes whether the service's response headers arrived, and
// hands the end, once, to done on a gRPC thread. Owns itself from StartCall() to the end;
// keep() holds what the call reads until then (its request).
class UnaryReactor final : public grpc::ClientUnaryReactor {
 public:
  using Done = std::function<void(grpc::Status status, bool headersReceived)>;

  explicit UnaryReactor(Done done) : m_done(std::move(done)) {}

  void keep(std::shared_ptr<void> alive) { m_alive = std::move(alive); }

  void OnReadInitialMetadataDone(bool ok) override { m_headersReceived = ok; }
  void OnDone(const grpc::Status& status) override {
    m_done(status, m_headersReceived);
    // done and keep hold the call's context and client, and through them its channel.
    releaseOnUiThread(
        std::make_shared<std::pair<Done, std::shared_ptr<void>>>(std::move(m_done), std::move(m_alive)));
    delete this;
  }

 private:
  Done m_done;
  std::shared_ptr<void> m_alive;
  std::atomic<bool> m_headersReceived = false;
};
