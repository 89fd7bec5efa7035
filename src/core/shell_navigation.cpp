/*
 * Stores the shell's selected key before changed() and chosen() go out, so slots read the new one,
 * and clears it on sign-out.
 */
#include "core/shell_navigation.h"

#include "core/session.h"

ShellNavigation::ShellNavigation(Session* session, QObject* parent) : QObject(parent) {
  connect(session, &Session::changed, this, [this, session] {
    if (!session->isSignedIn()) select(QString());
  });
}

void ShellNavigation::select(const QString& key) {
  if (key != m_key) {
    m_key = key;
    emit changed();
  }
  emit chosen();
}
