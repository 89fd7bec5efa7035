#pragma once

#include <QSet>
#include <QWidget>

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
