#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// A tooltip attached to a control: a rounded bubble that appears after the pointer rests on the
// control for 400 ms (or after a 1.5 s press), and hides 100 ms after the pointer leaves or on a
// click. The text is also the control's tooltip for assistive technology.
class Hint final : public QObject {
  Q_OBJECT

 public:
  // Attaches a hint to child and returns child. An empty text attaches nothing (and removes a
  // hint attached before), so the control keeps no tooltip at all.
  static QWidget* wrap(QWidget* child, const QString& text);

  // The hint attached to a control, or null.
  static Hint* of(const QWidget* child);

  ~Hint() override;

  QString text() const { return m_text; }
  bool isTipShown() const;

  void showTip();
  void hideTip();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit Hint(QWidget* child, const QString& text);

  QPointer<QWidget> m_child;
  QString m_text;
  QTimer m_showTimer;
  QTimer m_hideTimer;
  QPointer<QWidget> m_bubble;
};
