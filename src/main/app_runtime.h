#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>

class Backend;
class DemoPanel;
class Session;
class Updater;

// The objects that live for the whole run of the program, owned here and never torn down before
// the process ends.
class AppRuntime final : public QObject {
  Q_OBJECT

 public:
  explicit AppRuntime(QObject* parent = nullptr);
  ~AppRuntime() override;

  // The program's updater, registered but not started: the start (a repair, then the launch
  // check) is the caller's to time.
  Updater* installUpdater();
  Session* createSession();
  // The demo backend or the live one, as the build chose. The session signs in, refreshes and
  // signs out through the backend's sign-in client from here on.
  Backend* createBackend(const QByteArray& certificateAuthority);
  // The demo's marks and controls for the screens; null with the live backend.
  DemoPanel* demoPanel() const { return m_demoPanel.get(); }
  // What the backend left until the first frame is on screen; runs it once.
  void finishBackendStart();

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<Backend> m_backend;
  std::unique_ptr<DemoPanel> m_demoPanel;
  std::function<void()> m_afterFirstFrame;
};
