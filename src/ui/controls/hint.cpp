/*
 * Shows a fading text bubble for a control, driven by an event filter on that control.
 * Hint::wrap() creates, updates or removes the Hint, which lives as a child of the control and is
 * found again by object name. Pointer events start or stop two single-shot timers that lead to
 * showTip() and hideTip(). Each showing builds a new top-level HintBubble, which closes and
 * deletes itself after fading out.
 */
#include "ui/controls/hint.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextLayout>
#include <QWidget>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"

namespace {

constexpr int kShowDelayMs = 400;
constexpr int kLongPressMs = 1500;
constexpr int kHideDelayMs = 100;
constexpr int kFadeInMs = 150;
constexpr int kFadeOutMs = 75;
constexpr int kMaxWidth = 340;
constexpr int kPadH = 10;
constexpr int kPadV = 6;
constexpr qreal kRadius = 8;
const char* const kHintName = "orvel-hint";

// The bubble window. It is drawn, never focused, and passes the pointer through.
class HintBubble final : public QWidget {
 public:
  HintBubble(const QString& text, const QWidget* anchor)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_text(text) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    // The bubble has no parent to inherit from, so palette, colours and font are taken from the
    // control when the bubble is built.
    setPalette(anchor->palette());
    m_colors = AppColors::of(anchor);
    m_font = AppText::of(anchor).caption.font;
    const QFontMetrics metrics(m_font);
    // Text wraps at 340 - 2 * 10 = 320; the 10000 is merely ample height. The window then shrinks
    // to the measured text plus padding.
    const QRect textRect =
        metrics.boundingRect(QRect(0, 0, kMaxWidth - 2 * kPadH, 10000), Qt::TextWordWrap, m_text);
    resize(textRect.width() + 2 * kPadH, textRect.height() + 2 * kPadV);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, m_colors.hintBackground);
    painter.setFont(m_font);
    painter.setPen(m_colors.hintForeground);
    painter.drawText(rect().adjusted(kPadH, kPadV, -kPadH, -kPadV), Qt::TextWordWrap | Qt::AlignLeft, m_text);
  }

 private:
  QString m_text;
  AppColors m_colors;
  QFont m_font;
};

}  // namespace

Hint::Hint(QWidget* child, const QString& text) : QObject(child), m_child(child), m_text(text) {
  setObjectName(QLatin1String(kHintName));
  m_showTimer.setSingleShot(true);
  m_hideTimer.setSingleShot(true);
  m_hideTimer.setInterval(kHideDelayMs);
  connect(&m_showTimer, &QTimer::timeout, this, &Hint::showTip);
  connect(&m_hideTimer, &QTimer::timeout, this, &Hint::hideTip);
  child->installEventFilter(this);
}

// The bubble is not a child of the control, so it must be deleted here or it would outlive its
// hint.
Hint::~Hint() {
  delete m_bubble;
}

QWidget* Hint::wrap(QWidget* child, const QString& text) {
  if (!child) return child;
  Hint* existing = of(child);
  if (text.isEmpty()) {
    if (existing) {
      // Hiding comes first because it detaches the bubble from m_bubble; the destructor then
      // leaves it alone and it can finish its fade.
      existing->hideTip();
      child->removeEventFilter(existing);
      delete existing;
      child->setToolTip({});
    }
    return child;
  }
  if (existing)
    existing->m_text = text;
  else
    new Hint(child, text);
  child->setToolTip(text);
  return child;
}

Hint* Hint::of(const QWidget* child) {
  // Searching direct children only keeps a container from picking up the hint of a control nested
  // inside it.
  return child ? child->findChild<Hint*>(QLatin1String(kHintName), Qt::FindDirectChildrenOnly) : nullptr;
}

bool Hint::isTipShown() const {
  return m_bubble && m_bubble->isVisible();
}

void Hint::showTip() {
  m_hideTimer.stop();
  if (!m_child || !m_child->isVisible() || isTipShown()) return;
  auto* bubble = new HintBubble(m_text, m_child);
  m_bubble = bubble;
  const QPoint below = m_child->mapToGlobal(QPoint(m_child->width() / 2, m_child->height() + 6));
  QPoint at(below.x() - bubble->width() / 2, below.y());
  if (const QScreen* screen = m_child->screen()) {
    const QRect area = screen->availableGeometry();
    // With an area from 0 to 1919 and a bubble 200 wide, x is held between 4 and 1715. The qMax
    // keeps the upper bound from falling below the lower when the bubble is wider than the screen.
    at.setX(qBound(area.left() + 4, at.x(), qMax(area.left() + 4, area.right() - bubble->width() - 4)));
    // Without room below, the bubble goes above the control with the same gap of 6.
    if (at.y() + bubble->height() > area.bottom())
      at.setY(m_child->mapToGlobal(QPoint(0, 0)).y() - bubble->height() - 6);
  }
  bubble->move(at);
  bubble->setWindowOpacity(0.0);
  bubble->show();
  auto* fade = new QPropertyAnimation(bubble, "windowOpacity", bubble);
  fade->setDuration(kFadeInMs);
  fade->setEndValue(1.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Hint::hideTip() {
  m_showTimer.stop();
  m_hideTimer.stop();
  if (!m_bubble) return;
  QWidget* bubble = m_bubble;
  // Cleared before the fade, so isTipShown() is false at once and showTip() may open a new bubble
  // while this one is still fading.
  m_bubble = nullptr;
  auto* fade = new QPropertyAnimation(bubble, "windowOpacity", bubble);
  fade->setDuration(kFadeOutMs);
  // No start value is set, so the fade begins at the current opacity, even if the bubble was still
  // fading in.
  fade->setEndValue(0.0);
  // Closing also deletes the bubble, through WA_DeleteOnClose, and the animation with it as its
  // child.
  connect(fade, &QPropertyAnimation::finished, bubble, &QWidget::close);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Hint::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_child) return false;
  switch (event->type()) {
    case QEvent::ToolTip:
      // The bubble replaces the platform tooltip; the tooltip text stays for assistive technology.
      return true;
    case QEvent::Enter:
      // Coming back within the 100 ms hide delay keeps the visible bubble; showTip() then does
      // nothing more when its timer fires.
      m_hideTimer.stop();
      m_showTimer.start(kShowDelayMs);
      break;
    case QEvent::Leave:
      m_showTimer.stop();
      m_hideTimer.start();
      break;
    case QEvent::MouseButtonPress:
      if (isTipShown())
        hideTip();
      else
        m_showTimer.start(kLongPressMs);
      break;
    case QEvent::MouseButtonRelease:
      // Letting go early cancels the pending bubble, while one opened by a long press stays until
      // the pointer leaves or another event hides it.
      if (!isTipShown()) m_showTimer.stop();
      break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
      hideTip();
      break;
    default:
      break;
  }
  // Apart from the tooltip request, events pass on to the control, so the hint does not disturb
  // clicks.
  return false;
}
