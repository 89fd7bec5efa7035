/*
 * Keeps the chip's whole appearance in m_options, which setState replaces and which both sizeHint
 * and paintEvent read, so measured size and drawing agree.
 */
#include "ui/screens/devices/live_chip.h"

#include <QAccessible>
#include <QPainter>

#include "ui/controls/accessible_kit.h"
#include "ui/controls/hint.h"

LiveChip::LiveChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("devices-live"));
  // The state of the watch, spoken when it changes.
  setAccessibleRole(this, QAccessible::StatusBar);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Fills m_options before the chip is first measured; it reads as offline until the watch
  // reports.
  setState(false, 0);
}

void LiveChip::setState(bool live, qint64 eventCount) {
  const ToneChip::Options next =
      live ? ToneChip::Options{.label = QStringLiteral("LIVE"),
                               .tone = QStringLiteral("good"),
                               .icon = IconGlyph::Antenna,
                               .hint = QStringLiteral("live updates connected (") +
                                       QString::number(eventCount) + QStringLiteral(" events)")}
           : ToneChip::Options{.label = QStringLiteral("offline"),
                               .tone = QStringLiteral("warn"),
                               .icon = IconGlyph::WifiOff,
                               .hint = QStringLiteral("live updates disconnected; reconnecting")};
  // Compared before m_options is overwritten. A count going from 4 to 5 changes the hint alone, so
  // nothing is laid out, repainted or announced; going from live to offline changes the label and
  // does all three.
  const bool relabelled = next.label != m_options.label;
  m_options = next;
  Hint::wrap(this, m_options.hint);
  setAccessibleName(m_options.label);
  if (relabelled) {
    updateGeometry();
    update();
    // Spoken as it changes, so a listener hears "offline" when the watch drops.
    QAccessibleEvent announce(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
  }
}

QSize LiveChip::sizeHint() const {
  return ToneChip::sizeFor(m_options, this);
}

void LiveChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ToneChip::paint(painter, rect(), m_options, this);
}
