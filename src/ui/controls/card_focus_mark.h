#pragma once

#include <QPointer>
#include <QWidget>

// The focus ring around the card a list's keyboard is on, drawn over the card (which takes no
// focus itself) and following it as the list lays out. Lets every click through.
class CardFocusMark final : public QWidget {
  Q_OBJECT

 public:
  explicit CardFocusMark(QWidget* list);

  // The card to ring, a child of the list; null hides the ring.
  void setTarget(QWidget* card);
  QWidget* target() const { return m_target; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  QPointer<QWidget> m_target;
};
