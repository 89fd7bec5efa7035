#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class QDialog;
class QWidget;

// Opens dialog window-modally and yields its result code once it closes. The dialog is closed as
// rejected when where goes away first, and a dialog destroyed while open also counts as rejected,
// so the waiting coroutine always resumes. The caller still owns dialog.
QCoro::Task<int> openDialog(QDialog* dialog, QWidget* where);

// The end of one dialog, carried on an object that lives as long as the wait for it, so the wait
// does not depend on the dialog outliving the signal.
class DialogWait final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void closed(int result);
};
