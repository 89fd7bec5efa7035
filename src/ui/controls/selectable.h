#pragma once

#include <QSet>
#include <QWidget>

class QLabel;

// Makes label's text selectable with the mouse from the moment the pointer first comes over it or
// presses on it, and never a stop of the Tab key. QLabel builds a text document for selectable
// text; a label nobody points at (the sign-in screen's demo identities, at start) need not pay for
// one. A press that comes without the pointer having entered still starts the selection.
void selectOnPointer(QLabel* label);

// Makes the text of every label inside it selectable with the mouse (copy and select-all come with
// the label's context menu), including labels added later. Labels inside a tappable region stay
// plain so that a press still reaches the region.
class Selectable final : public QWidget {
  Q_OBJECT

 public:
  explicit Selectable(QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleScan();
  void scan();
  bool insideTappable(const QWidget* widget) const;

  QWidget* m_child;
  bool m_scanQueued = false;
};
