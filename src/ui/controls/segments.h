#pragma once

#include <functional>

#include <QList>
#include <QScrollArea>
#include <QVariant>

class SegmentsBar;
class SegmentsChevron;

// A sliding segmented control: one segment per entry, in order. Choosing a segment calls onChanged
// with its value (never with an absent value); the owner then calls setSelected. Values are
// QVariants so any comparable type works.
//
// Narrower than its strip, it scrolls sideways: a chevron button at each end ("segments-earlier",
// "segments-later") brings the next hidden segment on that side into view, the wheel scrolls, and
// the arrow keys, Home and End choose segments and keep the chosen one in view. The chevrons take no
// Tab stop: the strip is one stop and the keys reach every segment.
class Segments final : public QScrollArea {
  Q_OBJECT

 public:
  struct Segment {
    QVariant value{};
    QString label{};
  };

  struct Options {
    QList<Segment> segments{};
    QVariant selected{};
    std::function<void(const QVariant&)> onChanged{};
  };

  explicit Segments(const Options& options, QWidget* parent = nullptr);

  QVariant selected() const;
  void setSelected(const QVariant& value);
  void setOnChanged(std::function<void(const QVariant&)> onChanged);
  int count() const;
  // Chooses the segment at index as a press would (keyboard and tests).
  void choose(int index);
  // What assistive technology reads: each segment's label and place, and which one is chosen (-1:
  // none).
  QString label(int index) const;
  QRect segmentRect(int index) const;
  int selectedIndex() const;
  // The control whose keyboard focus widget is inside it, or null.
  static Segments* owning(QWidget* focusWidget);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Tells assistive technology which segment is chosen now.
  void announceSelected();
  friend class SegmentsBar;
  void layOutChevrons();
  void updateChevrons();
  void step(int direction);
  void revealSelected();
  int segmentStart(int index) const;
  int segmentEnd(int index) const;
  int scrollToShow(int index) const;

  SegmentsBar* m_bar;
  SegmentsChevron* m_earlier;
  SegmentsChevron* m_later;
};
