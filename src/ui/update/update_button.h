#pragma once

#include <functional>

#include <QAbstractButton>

#include "ui/update/update_palette.h"

// The update layer's button: filled with the accent colour and a white label when primary,
// outlined otherwise. Without an action it is drawn faded, ignores input and keeps the ordinary
// pointer. It takes focus from the keyboard only, so pressing it never pulls focus out of a form.
class UpdateButton final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr qreal kInertOpacity = 0.45;

  UpdateButton(const QString& key, const QString& label, bool primary, QWidget* parent = nullptr);

  // An empty action makes the button inert.
  void setAction(std::function<void()> action);
  bool hasAction() const { return static_cast<bool>(m_action); }
  void setUpdatePalette(const UpdatePalette& palette);
  bool isPrimary() const { return m_primary; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool m_primary;
  std::function<void()> m_action;
  UpdatePalette m_palette = UpdatePalette::light();
};
