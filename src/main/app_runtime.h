#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>

class Backend;
class Session;

// The objects that live for the whole run of the program, owned here and never torn down before
// the process ends.
class AppRuntime final : public QObject {
  Q_OBJECT

 public:
  explicit AppRuntime(QObject* parent = nullptr);
  ~AppRuntime() override;

  void installUpdater();
  Session* createSession();
  // The demo backend or the live one, as the build chose.
  Backend* createBackend(const QByteArray& certificateAuthority);

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<Backend> m_backend;
};
