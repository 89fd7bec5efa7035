/*
 * Draws a strip of segments and scrolls it sideways when it is wider than its room. A press or key
 * ends in SegmentsBar::choose, which only reports the value; the selection moves when setSelected
 * is called, which slides the thumb, announces the choice and scrolls it into view. The bar holds
 * selection and geometry, and the scroll area asks it for both. The horizontal scroll bar's value
 * is the one scroll position: chevrons, wheel and reveal set it, and each scroll refreshes the
 * chevrons.
 */
#include "ui/controls/segments.h"

#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/keyboard_focus.h"

namespace {

constexpr int kHeight = 34;
constexpr int kInset = 2;
constexpr int kPadH = 14;
constexpr qreal kRadius = 9;
// The width of each chevron button beside a strip that does not fit.
constexpr int kChevronWidth = 26;

}  // namespace

// The drawn track, thumb and labels; the scroll area around it only adds overflow scrolling.
class SegmentsBar final : public QWidget {
 public:
  SegmentsBar(const Segments::Options& options, QWidget* parent)
      : QWidget(parent),
        m_segments(options.segments),
        m_onChanged(options.onChanged),
        m_slide(new QVariantAnimation(this)),
        m_focus(new KeyboardFocus(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& x) {
      m_thumbX = x.toReal();
      update();
    });
    m_selected = indexOf(options.selected);
    m_thumbX = segmentRect(qMax(0, m_selected)).x();
    // The segments never change after construction, so one measurement is enough. Segments
    // compares this width with its own to decide whether chevrons are needed.
    setFixedSize(sizeHint());
  }

  int count() const { return int(m_segments.size()); }

  // With equal values the first wins, so a later twin can never show as selected.
  int indexOf(const QVariant& value) const {
    for (int i = 0; i < count(); ++i) {
      if (m_segments[i].value == value) return i;
    }
    return -1;
  }

  void setOnChanged(std::function<void(const QVariant&)> onChanged) { m_onChanged = std::move(onChanged); }

  QVariant selected() const { return m_selected >= 0 ? m_segments[m_selected].value : QVariant(); }
  int selectedIndex() const { return m_selected; }
  QString label(int index) const {
    return index >= 0 && index < count() ? m_segments[index].label : QString();
  }

  void setSelectedIndex(int index) {
    if (index == m_selected) return;
    const bool slide = m_selected >= 0 && index >= 0 && isVisible();
    m_selected = index;
    if (index < 0) {
      update();
      return;
    }
    const qreal target = segmentRect(index).x();
    if (slide) {
      m_slide->stop();
      // Starting at the thumb's present place keeps the motion unbroken when a new choice comes
      // mid-slide.
      m_slide->setStartValue(m_thumbX);
      m_slide->setEndValue(target);
      m_slide->start();
    } else {
      m_thumbX = target;
      update();
    }
  }

  // Leaves m_selected alone, so the thumb stays put until setSelected is called. Choosing the
  // current segment reports it again.
  void choose(int index) {
    if (index < 0 || index >= count() || !m_onChanged) return;
    const QVariant value = m_segments[index].value;
    if (!value.isValid()) return;
    m_onChanged(value);
  }

  // The index must be in range. With widths 60 and 80, segment 1 starts at 2 + 60 = 62 and is 34 -
  // 4 = 30 high. Positions stay fractional here.
  QRectF segmentRect(int index) const {
    qreal x = kInset;
    for (int i = 0; i < index; ++i) x += segmentWidth(i);
    return {x, qreal(kInset), segmentWidth(index), qreal(kHeight - 2 * kInset)};
  }

  QSize sizeHint() const override {
    qreal width = 2 * kInset;
    for (int i = 0; i < count(); ++i) width += segmentWidth(i);
    return {int(std::ceil(width)), kHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors colors = AppColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(track, colors.fill);
    if (m_selected >= 0) {
      const QRectF target = segmentRect(m_selected);
      // Only x is animated; the width is the new segment's from the first frame.
      const QRectF thumb(m_thumbX, target.y(), target.width(), target.height());
      QPainterPath thumbPath;
      thumbPath.addRoundedRect(thumb, kRadius - kInset, kRadius - kInset);
      const QColor thumbFill = colors.dark ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white);
      painter.fillPath(thumbPath.translated(0, 0.6), QColor(0, 0, 0, colors.dark ? 60 : 22));
      painter.fillPath(thumbPath, thumbFill);
      if (m_focus->shown()) FocusRing::paint(painter, thumb, kRadius - kInset, colors, thumbFill);
    } else if (m_focus->shown()) {
      FocusRing::paint(painter, QRectF(rect()), kRadius, colors);
    }
    painter.setFont(labelFont());
    painter.setPen(colors.label);
    for (int i = 0; i < count(); ++i) painter.drawText(segmentRect(i), Qt::AlignCenter, m_segments[i].label);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < count(); ++i) {
      // The place of the release decides, not that of the press, and the 2-pixel rim belongs to no
      // segment.
      if (segmentRect(i).contains(event->position())) {
        choose(i);
        return;
      }
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (count() == 0) {
      QWidget::keyPressEvent(event);
      return;
    }
    switch (event->key()) {
      case Qt::Key_Left:
        // With nothing selected (-1), Left gives max(0, -2) = 0 and Right gives min(count - 1, 0)
        // = 0, so either picks the first segment. At an end the same segment is reported again.
        choose(qMax(0, m_selected - 1));
        return;
      case Qt::Key_Right:
        choose(qMin(count() - 1, m_selected + 1));
        return;
      case Qt::Key_Home:
        choose(0);
        return;
      case Qt::Key_End:
        choose(count() - 1);
        return;
      default:
        QWidget::keyPressEvent(event);
    }
  }

  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    // setWidget put the bar inside the viewport, so the Segments is two parents up. The chosen
    // segment may have been scrolled away before the focus came.
    if (auto* segments = qobject_cast<Segments*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
      segments->revealSelected();
  }

 private:
  QFont labelFont() const { return AppText::systemFont(13, QFont::Medium, -0.08); }

  qreal segmentWidth(int index) const {
    const QFontMetricsF metrics(labelFont());
    return metrics.horizontalAdvance(m_segments[index].label) + 2 * kPadH;
  }

  QList<Segments::Segment> m_segments;
  std::function<void(const QVariant&)> m_onChanged;
  QVariantAnimation* m_slide;
  KeyboardFocus* m_focus;
  int m_selected = -1;
  qreal m_thumbX = kInset;
};

// A chevron at one end of a strip that does not fit; pressing it scrolls toward that end. Drawn
// faded, and inert, once that end shows.
class SegmentsChevron final : public QAbstractButton {
 public:
  SegmentsChevron(bool later, QWidget* parent) : QAbstractButton(parent), m_later(later) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(later ? QStringLiteral("Show later choices") : QStringLiteral("Show earlier choices"));
    // Repaints on pointer enter and leave, which the hover fill in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors colors = AppColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, kInset, -2, -kInset);
    if (isEnabled() && (isDown() || underMouse())) {
      QPainterPath shape;
      shape.addRoundedRect(box, kRadius - kInset, kRadius - kInset);
      painter.fillPath(shape, colors.fill);
    }
    QPen pen(isEnabled() ? colors.tint : colors.disabled, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF centre = box.center();
    // The sign mirrors the arrow: 2.5 puts the tip right of its two ends, -2.5 puts it left.
    const qreal reach = m_later ? 2.5 : -2.5;
    const QPointF points[] = {centre + QPointF(-reach, -5), centre + QPointF(reach, 0),
                              centre + QPointF(-reach, 5)};
    painter.drawPolyline(points, 3);
  }

 private:
  bool m_later;
};

// setWidget moves the bar into the viewport, while the chevrons stay children of the scroll area
// itself, so they keep their place in its margins as the strip scrolls.
Segments::Segments(const Options& options, QWidget* parent)
    : QScrollArea(parent),
      m_bar(new SegmentsBar(options, this)),
      m_earlier(new SegmentsChevron(false, this)),
      m_later(new SegmentsChevron(true, this)) {
  m_earlier->setObjectName(QStringLiteral("segments-earlier"));
  m_later->setObjectName(QStringLiteral("segments-later"));
  connect(m_earlier, &QAbstractButton::clicked, this, [this] { step(-1); });
  connect(m_later, &QAbstractButton::clicked, this, [this] { step(1); });
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateChevrons(); });
  setFrameShape(QFrame::NoFrame);
  // Hidden, but its range and value still carry the scroll position used throughout this class.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(m_bar);
  // setWidget turns background filling on; the bar's rounded corners must show what is behind.
  m_bar->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Focus given to the control lands on the bar; owning() relies on this proxy.
  setFocusProxy(m_bar);
}

QVariant Segments::selected() const {
  return m_bar->selected();
}

// A value that matches no segment clears the selection without an announcement. The reveal runs
// even when the selection is unchanged, so a repeated call undoes scrolling away.
void Segments::setSelected(const QVariant& value) {
  const int before = m_bar->selectedIndex();
  m_bar->setSelectedIndex(m_bar->indexOf(value));
  if (m_bar->selectedIndex() != before && m_bar->selectedIndex() >= 0) announceSelected();
  revealSelected();
}

// Rounds outward together with segmentEnd: an inner segment from 62.4 to 142.6 counts as 62 to
// 143, so scrolling to it cuts neither edge.
int Segments::segmentStart(int index) const {
  // The end segments take the track's inset with them, so the strip's own ends show.
  return index == 0 ? 0 : int(std::floor(m_bar->segmentRect(index).left()));
}

int Segments::segmentEnd(int index) const {
  return index == count() - 1 ? m_bar->width() : int(std::ceil(m_bar->segmentRect(index).right()));
}

int Segments::scrollToShow(int index) const {
  // Whole at the near end when it fits; a segment wider than the view shows from its start.
  const int shown = viewport()->width();
  const int value = horizontalScrollBar()->value();
  const int start = segmentStart(index);
  const int end = segmentEnd(index);
  // A wide segment keeps any position that shows nothing but itself. With 120 shown and a segment
  // from 100 to 300, values 100 to 180 stay and others go to 100.
  if (end - start > shown) return value >= start && value <= end - shown ? value : start;
  // The smallest move that shows the segment whole: with 120 shown and a segment from 62 to 143,
  // value 80 goes back to 62 and value 0 goes on to 143 - 120 = 23.
  if (start < value) return start;
  if (end > value + shown) return end - shown;
  return value;
}

void Segments::revealSelected() {
  const int index = m_bar->indexOf(m_bar->selected());
  if (index >= 0) horizontalScrollBar()->setValue(scrollToShow(index));
}

// Forward lines up a segment's end with the far edge, backward a segment's start with the near
// edge. With 120 shown and segments ending at 62, 143 and 230, forward from 0 goes to 23, then
// 110; backward from 110 goes to 62, then 0.
void Segments::step(int direction) {
  QScrollBar* bar = horizontalScrollBar();
  const int shown = viewport()->width();
  const int from = bar->value();
  if (direction > 0) {
    // The first segment cut at the far end, or beyond it.
    for (int i = 0; i < count(); ++i) {
      if (segmentEnd(i) <= from + shown) continue;
      const bool wide = segmentEnd(i) - segmentStart(i) > shown;
      // A wide segment takes two presses, so both its ends get seen. From 100 to 300 with 120
      // shown, the first press stops at 100; the next finds that target no longer ahead and goes
      // to 300 - 120 = 180.
      const int target = wide ? segmentStart(i) : segmentEnd(i) - shown;
      if (target > from) {
        bar->setValue(target);
        return;
      }
      if (wide && segmentEnd(i) - shown > from) {
        bar->setValue(segmentEnd(i) - shown);
        return;
      }
    }
  } else {
    for (int i = count() - 1; i >= 0; --i) {
      if (segmentStart(i) < from) {
        bar->setValue(segmentStart(i));
        return;
      }
    }
  }
}

void Segments::layOutChevrons() {
  // Compares with the full width, not the viewport's, which the chevrons themselves narrow by 52.
  // A strip of 300 in a control of 310 would otherwise keep its chevrons, having only 258 left
  // beside them.
  const bool overflows = m_bar->width() > width();
  setViewportMargins(overflows ? kChevronWidth : 0, 0, overflows ? kChevronWidth : 0, 0);
  m_earlier->setVisible(overflows);
  m_later->setVisible(overflows);
  m_earlier->setGeometry(0, 0, kChevronWidth, kHeight);
  m_later->setGeometry(width() - kChevronWidth, 0, kChevronWidth, kHeight);
  updateChevrons();
}

void Segments::updateChevrons() {
  const QScrollBar* bar = horizontalScrollBar();
  m_earlier->setEnabled(bar->value() > bar->minimum());
  m_later->setEnabled(bar->value() < bar->maximum());
}

void Segments::resizeEvent(QResizeEvent* event) {
  // The margins first, so the scroll range follows the viewport they leave.
  layOutChevrons();
  QScrollArea::resizeEvent(event);
  // Last, because it needs the new viewport width and scroll range.
  revealSelected();
}

void Segments::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  updateChevrons();
}

void Segments::setOnChanged(std::function<void(const QVariant&)> onChanged) {
  m_bar->setOnChanged(std::move(onChanged));
}

int Segments::count() const {
  return m_bar->count();
}

void Segments::choose(int index) {
  m_bar->choose(index);
}

// Needs a selection: only the upper bound of the index is checked below, and setSelected calls
// this only for an index of 0 or more.
void Segments::announceSelected() {
  if (!QAccessible::isActive()) return;
  // The chosen segment is a child of the tab list's interface; the focused strip stands for the
  // same list.
  for (QObject* object : {static_cast<QObject*>(this), static_cast<QObject*>(m_bar)}) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(object);
    if (!list || list->role() != QAccessible::PageTabList || m_bar->selectedIndex() >= list->childCount())
      continue;
    QAccessibleInterface* tab = list->child(m_bar->selectedIndex());
    if (!tab) continue;
    if (object == this) {
      QAccessibleEvent chosen(tab, QAccessible::Selection);
      QAccessible::updateAccessibility(&chosen);
    } else if (m_bar->hasFocus()) {
      // Keyboard focus stays on the bar while the choice moves, so the tab has to be reported as
      // focused separately.
      QAccessibleEvent focus(tab, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }
}

QString Segments::label(int index) const {
  return m_bar->label(index);
}

// In the control's own coordinates, so the result shifts with scrolling and may lie outside the
// viewport. Fractional edges grow to whole pixels.
QRect Segments::segmentRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const QRect inBar = m_bar->segmentRect(index).toAlignedRect();
  return QRect(m_bar->mapTo(this, inBar.topLeft()), inBar.size());
}

int Segments::selectedIndex() const {
  return m_bar->selectedIndex();
}

// The nearest Segments above the widget decides, and only its focus proxy counts; another widget
// inside it gives null.
Segments* Segments::owning(QWidget* focusWidget) {
  for (QWidget* w = focusWidget ? focusWidget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* segments = qobject_cast<Segments*>(w))
      return segments->focusProxy() == focusWidget ? segments : nullptr;
  }
  return nullptr;
}

QSize Segments::sizeHint() const {
  return m_bar->sizeHint();
}

QSize Segments::minimumSizeHint() const {
  return {qMin(m_bar->sizeHint().width(), 80), kHeight};
}

// Pixel deltas are used when present; otherwise a usual wheel notch of 120 moves 120 / 3 = 40
// pixels. An event with nothing to scroll is ignored, so a scrolling page around the control can
// take it.
void Segments::wheelEvent(QWheelEvent* event) {
  // A vertical wheel moves the strip sideways; there is nothing to scroll vertically.
  const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 3 : event->pixelDelta();
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  if (m_bar->width() <= viewport()->width() || step == 0) {
    event->ignore();
    return;
  }
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
  event->accept();
}
