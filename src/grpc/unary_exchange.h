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
// start() until it has handed the end over.
template <typename Response>
class UnaryExchange final {
 public:
  using Reader = std::unique_ptr<grpc::ClientAsyncResponseReader<Response>>;
  using Done = std::function<void(const grpc::Status& status, bool headersReceived)>;

  // reader is prepared on the thread's queue; the answer is written into response, which must
  // live until done runs.
  static void start(Reader reader, Response* response, std::shared_ptr<void> keep,
                    std::shared_ptr<UiRelay> relay, Done done) {
    auto* exchange = new UnaryExchange(std::move(reader), std::move(keep), std::move(relay), std::move(done));
    grpc::ClientAsyncResponseReader<Response>* call = exchange->m_reader.get();
    call->StartCall();
    call->ReadInitialMetadata(&exchange->m_headers);
    call->Finish(response, &exchange->m_status, &exchange->m_finish);
    // Both tags may have come back meanwhile; the exchange ends only once start() is done with it.
    exchange->stepped();
  }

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

  // What goes to the relay's thread. The reader goes before done, whose captures hold the
  // call's context (the reader lives in the call's memory).
  struct Ended {
    Done done;
    std::shared_ptr<void> keep;
    Reader reader;
    grpc::Status status;
    bool headersReceived = false;
  };

  UnaryExchange(Reader reader, std::shared_ptr<void> keep, std::shared_ptr<UiRelay> relay, Done done)
      : m_reader(std::move(reader)),
        m_keep(std::move(keep)),
        m_relay(std::move(relay)),
        m_done(std::move(done)) {}

  void stepped() {
    if (m_pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    auto ended = std::make_shared<Ended>(Ended{.done = std::move(m_done),
                                               .keep = std::move(m_keep),
                                               .reader = std::move(m_reader),
                                               .status = m_status,
                                               .headersReceived = m_headersReceived});
    m_relay->post([ended] { ended->done(ended->status, ended->headersReceived); });
    delete this;
  }

  Reader m_reader;
  std::shared_ptr<void> m_keep;
  std::shared_ptr<UiRelay> m_relay;
  Done m_done;
  grpc::Status m_status;
  bool m_headersReceived = false;
  Step m_headers{this, true};
  Step m_finish{this, false};
  // The two tags and start() itself.
  std::atomic<int> m_pending = 3;
};
