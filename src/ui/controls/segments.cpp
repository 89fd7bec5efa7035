#include "ui/controls/segments.h"

#include <cmath>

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
    setFixedSize(sizeHint());
  }

  int count() const { return int(m_segments.size()); }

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
      m_slide->setStartValue(m_thumbX);
      m_slide->setEndValue(target);
      m_slide->start();
    } else {
      m_thumbX = target;
      update();
    }
  }

  void choose(int index) {
    if (index < 0 || index >= count() || !m_onChanged) return;
    const QVariant value = m_segments[index].value;
    if (!value.isValid()) return;
    m_onChanged(value);
  }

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
      if (segmentRect(i).contains(event->position())) {
        choose(i);
        return;
      }
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || count() == 0) {
      QWidget::keyPressEvent(event);
      return;
    }
    choose(qBound(0, m_selected + step, count() - 1));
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

Segments::Segments(const Options& options, QWidget* parent)
    : QScrollArea(parent), m_bar(new SegmentsBar(options, this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(m_bar);
  // setWidget turns background filling on; the bar's rounded corners must show what is behind.
  m_bar->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFocusProxy(m_bar);
}

QVariant Segments::selected() const {
  return m_bar->selected();
}

void Segments::setSelected(const QVariant& value) {
  const int before = m_bar->selectedIndex();
  m_bar->setSelectedIndex(m_bar->indexOf(value));
  if (m_bar->selectedIndex() != before && m_bar->selectedIndex() >= 0) announceSelected();
  if (m_bar->indexOf(value) >= 0)
    ensureVisible(int(m_bar->segmentRect(m_bar->indexOf(value)).center().x()), kHeight / 2,
                  int(m_bar->segmentRect(m_bar->indexOf(value)).width() / 2) + 8, 0);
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
      QAccessibleEvent focus(tab, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }
}

QString Segments::label(int index) const {
  return m_bar->label(index);
}

QRect Segments::segmentRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const QRect inBar = m_bar->segmentRect(index).toAlignedRect();
  return QRect(m_bar->mapTo(this, inBar.topLeft()), inBar.size());
}

int Segments::selectedIndex() const {
  return m_bar->selectedIndex();
}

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
