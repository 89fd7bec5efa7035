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
  // Runs the tap as a press would (assistive technology's press action).
  void press() { activate(); }

  // How assistive technology reads the region besides a button: one that opens and closes reports
  // expanded or collapsed; one of a group of choices reports checked or not. Both unset by default.
  bool isExpandable() const { return m_expandable; }
  bool isExpanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  bool isCheckable() const { return m_checkable; }
  bool isChecked() const { return m_checked; }
  void setChecked(bool checked);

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
  bool m_expandable = false;
  bool m_expanded = false;
  bool m_checkable = false;
  bool m_checked = false;
  qreal m_pressLevel = 0;
  QVariantAnimation* m_animation;
  KeyboardFocus* m_focus;
};
