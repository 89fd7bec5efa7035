#pragma once

#include <QDialog>

#include "ui/controls/icons.h"

class PrimaryButton;
class QScrollArea;
class QVBoxLayout;

// The frame of the console's modal dialogs: an optional icon above the title, the content column,
// then "Cancel" and the confirm action, which is the default: Return confirms while it is enabled,
// Escape cancels. The window follows the kit's appearance and is sized to its content.
class AlertDialog : public QDialog {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    IconGlyph icon = IconGlyph::None;
    QString confirmLabel{};
    QString confirmKey = QStringLiteral("dialog-confirm");
    // Empty: no "Cancel", for a dialog that only tells (Escape still closes it).
    QString cancelKey = QStringLiteral("dialog-cancel");
    bool destructive = false;
  };

  AlertDialog(const Options& options, QWidget* parent);

  QVBoxLayout* body() const { return m_body; }
  void setConfirmEnabled(bool enabled);
  bool isConfirmEnabled() const;

  // Confirms as the confirm action does: nothing while it is disabled or while the content's check
  // fails.
  void confirm();

 protected:
  // The content's check before confirming; the dialog stays open when it fails.
  virtual bool check() { return true; }

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyAppearance();
  void fitToContent();

  QWidget* m_content;
  QScrollArea* m_scroll;
  QVBoxLayout* m_body;
  PrimaryButton* m_confirm;
};
