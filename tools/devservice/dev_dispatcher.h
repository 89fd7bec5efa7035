#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <variant>

#include <QMetaObject>
#include <QObject>

#include <grpcpp/server_context.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include "core/api_exception.h"
#include "dev_service_options.h"
#include "fake/fake_actor.h"
#include "fake/fake_store.h"
#include "status_mapping.h"

// Carries each gRPC call from the server's threads to the main thread, where the demo store
// lives: checks the bearer token, adds the update signals, runs the store and finishes the call.
class DevDispatcher final {
 public:
  DevDispatcher(FakeStore* store, QObject* mainThread, DevServiceOptions options)
      : m_store(store), m_mainThread(mainThread), m_options(std::move(options)) {}

  FakeStore* store() const { return m_store; }

  // Any thread: queues the work on the main thread.
  void post(std::function<void()> work) const {
    QMetaObject::invokeMethod(m_mainThread, std::move(work), Qt::QueuedConnection);
  }

  // Main thread. The caller of a call, or the status that refuses it.
  std::variant<FakeActor, grpc::Status> authenticate(const grpc::CallbackServerContext* context) const;
  // Main thread, before anything is sent: the update signals of this service.
  void addSignals(grpc::CallbackServerContext* context) const;
  // Main thread. The "app-update-required" refusal of this call, if it is refused for the
  // console's build (or its missing "x-varnet-app"); writes the header on standard error when told.
  std::optional<grpc::Status> refusal(const grpc::CallbackServerContext* context) const;

  template <typename Request, typename Response, typename Operation>
  grpc::ServerUnaryReactor* unary(grpc::CallbackServerContext* context, const Request* request,
                                  Response* response, Operation operation) const {
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    post([this, context, request, response, reactor, operation] {
      addSignals(context);
      if (const auto refused = refusal(context)) {
        reactor->Finish(*refused);
        return;
      }
      const auto caller = authenticate(context);
      if (const auto* refused = std::get_if<grpc::Status>(&caller)) {
        reactor->Finish(*refused);
        return;
      }
      try {
        *response = operation(std::get<FakeActor>(caller), *request);
        reactor->Finish(grpc::Status::OK);
      } catch (const ApiException& error) {
        reactor->Finish(statusFrom(error));
      } catch (const std::exception& error) {
        reactor->Finish(grpc::Status(grpc::StatusCode::INTERNAL, error.what()));
      }
    });
    return reactor;
  }

 private:
  FakeStore* m_store;
  QObject* m_mainThread;
  DevServiceOptions m_options;
};
