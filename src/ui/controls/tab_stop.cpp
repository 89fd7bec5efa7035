/*
 * Walks the focus chain from root until it comes back round to root.
 */
#include "ui/controls/tab_stop.h"

#include <QWidget>

QWidget* firstTabStopIn(QWidget* root, const QWidget* skip) {
  for (QWidget* next = root->nextInFocusChain(); next && next != root; next = next->nextInFocusChain()) {
    // The chain spans the whole window, so widgets outside root are filtered out here.
    if (next != skip && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !next->focusProxy() &&
        next->isVisible() && next->isEnabled() && root->isAncestorOf(next))
      return next;
  }
  return nullptr;
}
