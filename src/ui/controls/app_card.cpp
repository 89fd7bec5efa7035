/*
 * Nests the card's content: the margin outside, then the pressable region, then the padding around
 * the body column. The card paints its own background behind the region and looks the colours up
 * at each paint.
 */
#include "ui/controls/app_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/controls/pressable.h"

AppCard::AppCard(const Options& options, QWidget* parent)
    : QWidget(parent), m_background(options.background) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(options.margin);
  outer->setSpacing(0);
  auto* inner = new QWidget;
  m_body = new QVBoxLayout(inner);
  m_body->setContentsMargins(options.padding);
  m_body->setSpacing(8);
  if (options.child) m_body->addWidget(options.child);
  m_pressable = new Pressable(inner, Pressable::Options{.onTap = options.onTap, .radius = kRadius}, this);
  outer->addWidget(m_pressable);
}

void AppCard::paintEvent(QPaintEvent*) {
  const AppColors colors = AppColors::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Follows the region rather than the whole card, so the margin stays unpainted: with the default
  // margins, a card 100 high is filled to 88.
  path.addRoundedRect(QRectF(m_pressable->geometry()), kRadius, kRadius);
  painter.fillPath(path, m_background ? m_background(colors) : colors.card);
}
