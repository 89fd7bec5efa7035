#pragma once

#include <functional>

#include <QWidget>

#include "ui/controls/toast.h"

class QGraphicsOpacityEffect;

// The drawn toast: a rounded card with the icon, the message, the optional action button and a
// close button. It only reports presses; the host decides what they do.
class ToastView final : public QWidget {
  Q_OBJECT

 public:
  explicit ToastView(const Toast& toast, QWidget* parent = nullptr);

  // Height the card needs at the given width, shadow room included.
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

  bool isError() const { return m_error; }

  void fadeIn(int durationMs);
  // Fades out and deletes itself.
  void fadeOutAndDelete(int durationMs);

  static constexpr int kShadowMargin = 10;

 signals:
  void actionPressed();
  void closePressed();

 protected:
  // A toast is spoken as it appears, as a live region would be.
  void showEvent(QShowEvent* event) override;

 private:
  bool m_error;
  QWidget* m_card;
  QGraphicsOpacityEffect* m_opacity;
};
