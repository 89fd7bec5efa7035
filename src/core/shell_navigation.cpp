#include "core/shell_navigation.h"

#include "core/session.h"

ShellNavigation::ShellNavigation(Session* session, QObject* parent) : QObject(parent) {
  connect(session, &Session::changed, this, [this, session] {
    if (!session->isSignedIn()) select(0);
  });
}

void ShellNavigation::select(int index) {
  if (index == m_index) return;
  m_index = index;
  emit changed();
}
