#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include <grpcpp/support/async_unary_call.h>
#include <grpcpp/support/status.h>

#include "grpc/completion_thread.h"
#include "grpc/ui_relay.h"

// One unary call on a CompletionThread's queue: notes whether the service's response headers
// arrived, and hands the end, once, to done on the relay's thread, in one queued invocation that
// also releases there what the call held (done's captures, keep, the reader). Owns itself from
// start() until it has handed the end over; from then on the queued invocation owns it.
template <typename Response>
class UnaryExchange final {
  struct Private {};

 public:
  using Reader = std::unique_ptr<grpc::ClientAsyncResponseReader<Response>>;
  using Done = std::function<void(const grpc::Status& status, bool headersReceived)>;

  // reader is prepared on the thread's queue; the answer is written into response, which must
  // live until done runs.
  static void start(Reader reader, Response* response, std::shared_ptr<void> keep,
                    std::shared_ptr<UiRelay> relay, Done done) {
    auto exchange = std::make_shared<UnaryExchange>(Private{}, std::move(reader), std::move(keep),
                                                    std::move(relay), std::move(done));
    exchange->m_self = exchange;
    grpc::ClientAsyncResponseReader<Response>* call = exchange->m_reader.get();
    call->StartCall();
    call->ReadInitialMetadata(&exchange->m_headers);
    call->Finish(response, &exchange->m_status, &exchange->m_finish);
    // Both tags may have come back meanwhile; the exchange ends only once start() is done with it.
    exchange->stepped();
  }

  UnaryExchange(Private, Reader reader, std::shared_ptr<void> keep, std::shared_ptr<UiRelay> relay, Done done)
      : m_done(std::move(done)),
        m_keep(std::move(keep)),
        m_reader(std::move(reader)),
        m_relay(std::move(relay)) {}

 private:
  struct Step final : CompletionThread::Tag {
    Step(UnaryExchange* exchange, bool headers) : exchange(exchange), headers(headers) {}
    void proceed(bool ok) override {
      if (headers) exchange->m_headersReceived = ok;
      exchange->stepped();
    }
    UnaryExchange* exchange;
    bool headers;
  };

  // The last step hands the exchange itself to the relay's thread, where it is released once done
  // has run (or with the dropped invocation); nothing here touches it after the post.
  void stepped() {
    if (m_pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const std::shared_ptr<UiRelay> relay = m_relay;
    relay->post([self = std::move(m_self)] { self->m_done(self->m_status, self->m_headersReceived); });
  }

  // Released in the reverse order: the reader before done, whose captures hold the call's
  // context (the reader lives in the call's memory).
  Done m_done;
  std::shared_ptr<void> m_keep;
  Reader m_reader;
  std::shared_ptr<UiRelay> m_relay;
  std::shared_ptr<UnaryExchange> m_self;
  grpc::Status m_status;
  bool m_headersReceived = false;
  Step m_headers{this, true};
  Step m_finish{this, false};
  // The two tags and start() itself.
  std::atomic<int> m_pending = 3;
};
