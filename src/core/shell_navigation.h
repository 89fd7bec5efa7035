#pragma once

#include <QObject>
#include <QString>

class Session;

// The selected destination of the shell, by its key, shared with the menu bar. An empty key stands
// for the first destination the session may see; the navigation goes back to it whenever the
// session ends, so the next sign-in starts there.
class ShellNavigation final : public QObject {
  Q_OBJECT

 public:
  explicit ShellNavigation(Session* session, QObject* parent = nullptr);

  const QString& key() const { return m_key; }
  // changed() follows only a new key; chosen() follows every call, also for the destination already
  // shown, so that a choice closes the pages pushed over it.
  void select(const QString& key);

 signals:
  void changed();
  void chosen();

 private:
  QString m_key;
};
