/*
 * Connects a GrpcBackend to two local test servers that are given the same script but listen on
 * their own ports with their own certificates. The servers are constructed first, their ports go
 * into the options, and the backend is built from those. The session then gets the test auth.
 */
#pragma once

#include <functional>
#include <memory>

#include "activation/v1/activation.pb.h"
#include "core/session.h"
#include "grpc/grpc_backend.h"
#include "grpc_test_server.h"
#include "test_auth.h"
#include "test_certs.h"

// A live backend wired to two scripted test servers standing in for the service processes.
struct BackendFixture {
  // tune changes the backend's options before it is made.
  explicit BackendFixture(GrpcTestServer::Script script, const std::string& chain = "pinned-activation.crt",
                          const std::string& key = "pinned-activation.key",
                          const std::function<void(GrpcBackend::Options&)>& tune = {},
                          const QByteArray& authority = testcerts::pinnedAuthority())
      : activation(chain, key, script),
        assurance("pinned-assurance.crt", "pinned-assurance.key", script),
        session(std::make_unique<Session>()) {
    // The hook runs last, so it can override any default, ports included; an empty one is skipped.
    GrpcBackend::Options chosen = options();
    if (tune) tune(chosen);
    backend = std::make_unique<GrpcBackend>(session.get(), authority, std::move(chosen));
    session->setAuth(&auth);
  }

  GrpcBackend::Options options() {
    GrpcBackend::Options options;
    options.activation = Endpoint{.host = QStringLiteral("127.0.0.1"),
                                  .port = static_cast<quint16>(activation.port()),
                                  .authority = QStringLiteral("activation.varnet.test")};
    options.assurance = Endpoint{.host = QStringLiteral("127.0.0.1"),
                                 .port = static_cast<quint16>(assurance.port()),
                                 .authority = QStringLiteral("assurance.varnet.test")};
    // The pointer is read at lookup time, so a test may set updater after construction; until then
    // the lookup gives null.
    options.updaterLookup = [this]() -> Updater* { return updater; };
    return options;
  }

  // The backend goes first because it holds a raw pointer to the session, which in turn points to
  // auth.
  ~BackendFixture() {
    backend.reset();
    session.reset();
  }

  // The request of the n-th call of a method, decoded.
  template <typename Message>
  static Message request(const GrpcTestServer::Call& call) {
    // Message has to be the called method's request type, as the serialized bytes do not name
    // their type.
    Message message;
    message.ParseFromString(call.request);
    return message;
  }

  // Declared ahead of the backend so that both ports are known when the constructor body calls
  // options().
  GrpcTestServer activation;
  GrpcTestServer assurance;
  TestAuth auth;
  Updater* updater = nullptr;
  std::unique_ptr<Session> session;
  std::unique_ptr<GrpcBackend> backend;
};
