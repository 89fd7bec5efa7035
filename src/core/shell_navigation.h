#pragma once

#include <QObject>

class Session;

// The selected destination of the shell, shared with the menu bar. Back to the first destination
// whenever the session ends, so the next sign-in starts there.
class ShellNavigation final : public QObject {
  Q_OBJECT

 public:
  explicit ShellNavigation(Session* session, QObject* parent = nullptr);

  int index() const { return m_index; }
  void select(int index);

 signals:
  void changed();

 private:
  int m_index = 0;
};
