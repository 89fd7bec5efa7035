/*
 * Draws one toast and turns clicks into signals. The outer widget keeps room for the shadow around
 * a card, and the card lays out icon, message, optional action and close button in one row. The
 * card derives its colours from the error flag, and its contents take their foreground from it, so
 * both kinds of toast are built the same way. Fades run on the outer widget's opacity effect and
 * so cover card, shadow and buttons together. The closing fade ends in deletion, so the owner must
 * let go of the view once it has started.
 */
#include "ui/controls/toast_view.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/icons.h"
#include "ui/controls/keyboard_focus.h"
#include "ui/controls/styled_label.h"

namespace {

constexpr qreal kRadius = 14;

// The card's colour depends on the kind of toast and on the appearance.
class ToastCard final : public QWidget {
 public:
  ToastCard(bool error, QWidget* parent) : QWidget(parent), m_error(error) {}

  QColor background() const {
    const AppColors colors = AppColors::of(this);
    return m_error ? colors.danger : colors.toastBackground;
  }

  QColor foreground() const {
    const AppColors colors = AppColors::of(this);
    return m_error ? QColor(Qt::white) : colors.toastForeground;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, background());
  }

 private:
  bool m_error;
};

// A plain button on the toast card that shows keyboard focus with the kit's ring, which must stand
// out from the card's own colour.
class ToastButton final : public QToolButton {
 public:
  explicit ToastButton(ToastCard* card) : QToolButton(card), m_card(card), m_focus(new KeyboardFocus(this)) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so pressing it with the mouse leaves
    // the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With this flag left on, the style could draw its own focus mark in addition to the ring
    // below.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (m_focus->shown())
      FocusRing::paint(painter, QRectF(rect()), 6, AppColors::of(this), m_card->background());
  }

 private:
  const ToastCard* m_card;
  KeyboardFocus* m_focus;
};

QToolButton* plainButton(ToastCard* card) {
  return new ToastButton(card);
}

}  // namespace

ToastView::ToastView(const Toast& toast, QWidget* parent)
    : QWidget(parent), m_error(toast.error), m_opacity(new QGraphicsOpacityEffect(this)) {
  setObjectName(QStringLiteral("toast"));
  setAccessibleName(toast.message);
  setAccessibleDescription(toast.error ? QStringLiteral("error") : QString());
  m_opacity->setOpacity(1.0);
  setGraphicsEffect(m_opacity);

  auto* outer = new QHBoxLayout(this);
  // With a margin of 10 this is 10 at the sides, 5 above and 15 below, because the shadow falls
  // downwards. Top and bottom still add up to twice the margin, which is what the host subtracts
  // to get the card's height.
  outer->setContentsMargins(kShadowMargin, kShadowMargin / 2, kShadowMargin,
                            kShadowMargin + kShadowMargin / 2);
  auto* card = new ToastCard(toast.error, this);
  m_card = card;
  outer->addWidget(card);

  // A widget holds one graphics effect, and the outer one already carries the opacity, so the
  // shadow goes on the card.
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(22);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 70));
  card->setGraphicsEffect(shadow);

  const auto content = [card](const AppColors&) { return card->foreground(); };
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 10, 8, 10);
  row->setSpacing(10);
  row->addWidget(new IconView(toast.error ? IconGlyph::Error : IconGlyph::Info, 20, content, card), 0,
                 Qt::AlignVCenter);
  auto* message = new StyledLabel(
      toast.message,
      StyledLabel::Options{
          .role = TextRole::Body, .pixelSize = 14, .letterSpacing = -0.15, .color = content, .wrap = true},
      card);
  message->setObjectName(QStringLiteral("toast-message"));
  row->addWidget(message, 1);

  if (!toast.actionLabel.isEmpty()) {
    QToolButton* action = plainButton(card);
    action->setObjectName(QStringLiteral("toast-action"));
    action->setText(toast.actionLabel);
    QFont font = AppText::systemFont(14, QFont::Bold, -0.15);
    action->setFont(font);
    QPalette palette = action->palette();
    palette.setColor(QPalette::ButtonText, card->foreground());
    action->setPalette(palette);
    connect(action, &QToolButton::clicked, this, &ToastView::actionPressed);
    row->addWidget(action, 0, Qt::AlignVCenter);
  }

  QToolButton* close = plainButton(card);
  close->setObjectName(QStringLiteral("toast-close"));
  close->setAccessibleName(QStringLiteral("Dismiss"));
  close->setIcon(Icon::icon(IconGlyph::Close, 16, card->foreground()));
  close->setIconSize(QSize(16, 16));
  connect(close, &QToolButton::clicked, this, &ToastView::closePressed);
  row->addWidget(close, 0, Qt::AlignVCenter);
}

void ToastView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QAccessibleEvent announce(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&announce);
}

// The message wraps, so the height depends on the width; the outer layout counts its own margins
// in the answer.
int ToastView::heightForWidth(int width) const {
  return layout()->heightForWidth(width);
}

void ToastView::fadeIn(int durationMs) {
  m_opacity->setOpacity(0.0);
  auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
  fade->setDuration(durationMs);
  fade->setEndValue(1.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// No start value is set, so the fade begins at the current opacity: a toast replaced at 0.4 while
// still appearing goes from 0.4 to 0 without a jump.
void ToastView::fadeOutAndDelete(int durationMs) {
  // A leaving toast is no longer the toast: lookups by name find only the current one.
  setObjectName(QStringLiteral("toast-leaving"));
  // The search covers the whole subtree, as the message and the buttons sit under the card and not
  // directly under the view.
  for (QObject* child : findChildren<QObject*>()) child->setObjectName({});
  // From here mouse clicks pass through to what lies beneath, so a fading toast cannot be clicked
  // again.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
  fade->setDuration(durationMs);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}
