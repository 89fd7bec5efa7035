/*
 * Turns a dialog's end, by closing or by destruction, into the result of a coroutine, with a local
 * DialogWait as the one object the wait listens to.
 */
#include "ui/screens/common/dialog_wait.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "ui/screens/common/dialog_fit.h"

QCoro::Task<int> openDialog(QDialog* dialog, QWidget* where) {
  DialogWait wait;
  QObject::connect(dialog, &QDialog::finished, &wait, &DialogWait::closed);
  // wait is also the context object, so its end drops this connection before the captured
  // reference could go stale.
  QObject::connect(dialog, &QObject::destroyed, &wait, [&wait] { emit wait.closed(QDialog::Rejected); });
  if (where) QObject::connect(where, &QObject::destroyed, dialog, &QDialog::reject);
  fitDialogToWindow(dialog);
  dialog->open();
  const int result = co_await qCoro(&wait, &DialogWait::closed);
  co_return result;
}
