#pragma once

#include <memory>

#include <QObject>
#include <QSocketNotifier>

#include <grpcpp/server.h>

#include "dev_service_options.h"

class ActivationHandler;
class AssuranceHandler;
class AuthHandler;
class DevDispatcher;
class FakeStore;
class TlsFront;

// The local development service: the demo store served for real, the activation endpoint
// (gRPC and the HTTPS sign-in on one TLS port) and the assurance endpoint (gRPC over TLS),
// both with certificates from the development authority.
class DevService final : public QObject {
 public:
  explicit DevService(DevServiceOptions options, QObject* parent = nullptr);
  ~DevService() override;

  // Starts both endpoints; false (with the reason on standard error) when one can not.
  bool start();
  quint16 activationPort() const;
  quint16 assurancePort() const { return static_cast<quint16>(m_assurancePort); }

 private:
  void readCommand();

  DevServiceOptions m_options;
  std::shared_ptr<qint64> m_clockOffset;
  std::unique_ptr<FakeStore> m_store;
  std::unique_ptr<DevDispatcher> m_dispatcher;
  std::unique_ptr<ActivationHandler> m_activation;
  std::unique_ptr<AuthHandler> m_auth;
  std::unique_ptr<AssuranceHandler> m_assurance;
  std::unique_ptr<grpc::Server> m_activationServer;
  std::unique_ptr<grpc::Server> m_assuranceServer;
  std::unique_ptr<TlsFront> m_front;
  std::unique_ptr<QSocketNotifier> m_commands;
  int m_assurancePort = 0;
  int m_activationInnerPort = 0;
};
