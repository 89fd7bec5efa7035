#pragma once

#include <functional>

#include <QWidget>

class KeyboardFocus;
class QVariantAnimation;

// Makes a child control tappable. Without a tap action it is inert: no highlight, no focus and no
// cursor change. With one, pressing shows a fill over the child (same corner radius), the control
// takes keyboard focus (a tint ring shows while focus came from the keyboard), Space and Enter run
// the action, and the pointer shows the click cursor.
class Pressable final : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal pressLevel READ pressLevel WRITE setPressLevel)

 public:
  struct Options {
    std::function<void()> onTap{};
    qreal radius = 0;
  };

  explicit Pressable(QWidget* child, const Options& options, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  bool hasAction() const { return bool(m_onTap); }
  void setOnTap(std::function<void()> onTap);
  bool isPressed() const { return m_pressed; }

  qreal pressLevel() const { return m_pressLevel; }
  void setPressLevel(qreal level);

 signals:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class PressableOverlay;
  void setPressed(bool pressed);
  void applyInteractivity();
  void activate();

  QWidget* m_child;
  QWidget* m_overlay;
  std::function<void()> m_onTap{};
  qreal m_radius;
  bool m_pressed = false;
  qreal m_pressLevel = 0;
  QVariantAnimation* m_animation;
  KeyboardFocus* m_focus;
};
