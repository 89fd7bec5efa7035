/*
 * Draws a focus ring as an overlay that shares its parent with the ringed card. An event filter on
 * the card repeats the placement whenever the card moves or resizes.
 */
#include "ui/controls/card_focus_mark.h"

#include <QEvent>
#include <QPainter>

#include "ui/controls/app_card.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/focus_ring.h"

namespace {
// The space a card keeps below itself, outside its outline.
constexpr int kCardGap = 12;
}  // namespace

CardFocusMark::CardFocusMark(QWidget* list) : QWidget(list) {
  setObjectName(QStringLiteral("card-focus-mark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void CardFocusMark::setTarget(QWidget* card) {
  // The old card is let go first, so that only the current one can move the ring.
  if (m_target) m_target->removeEventFilter(this);
  m_target = card;
  if (m_target) m_target->installEventFilter(this);
  follow();
}

bool CardFocusMark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) follow();
  return false;
}

void CardFocusMark::follow() {
  if (!m_target) {
    hide();
    return;
  }
  // Both widgets are children of the list, so the card's geometry can be used as it is; a card 100
  // high gets a ring 88 high.
  setGeometry(m_target->geometry().adjusted(0, 0, 0, -kCardGap));
  raise();
  show();
  update();
}

void CardFocusMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColors colors = AppColors::of(this);
  FocusRing::paint(painter, QRectF(rect()), AppCard::kRadius, colors, colors.card);
}
