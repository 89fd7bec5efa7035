#pragma once

#include "ui/screens/common/alert_dialog.h"

class QPlainTextEdit;

// Asks for the reason that goes into the journal with a write: one field of one to four visible
// lines (key "reason-field") that has the focus at once. Return confirms while confirming is
// allowed, Shift+Return starts a new line, Escape cancels. A required reason must not be blank
// after trimming; the confirm action (key "reason-confirm") is enabled accordingly after every edit.
class ReasonDialog final : public AlertDialog {
  Q_OBJECT

 public:
  ReasonDialog(const QString& title, const QString& confirmLabel, bool required, QWidget* parent);

  // The reason as typed, without surrounding white space.
  QString reason() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void fitHeight();
  void applyFieldLook();

  QPlainTextEdit* m_field;
  bool m_required;
};
