#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslSocket>

class FakeStore;

// The HTTPS sign-in endpoints on one connection: POST /auth/v1/login and /auth/v1/refresh with
// JSON bodies, answered from the demo store, then the connection is closed.
class SignInEndpoint final : public QObject {
 public:
  SignInEndpoint(QSslSocket* socket, FakeStore* store);

 private:
  void onData();
  QByteArray answer(const QByteArray& method, const QByteArray& path, const QByteArray& body);

  QSslSocket* m_socket;
  FakeStore* m_store;
  QByteArray m_received;
  bool m_answered = false;
};
