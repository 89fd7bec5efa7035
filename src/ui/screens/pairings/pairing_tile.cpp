/*
 * Builds every widget of the tile once and afterwards only changes their state. A new answer
 * enters through setPairing, which stores it and refreshes the start and expiry text; the ring,
 * chip and expired look follow at the next redraw, which computes a countdown for the moment it is
 * given. The last countdown is kept so that the ring colour and the expired look are touched only
 * when they change. A new tile therefore needs a redraw before its countdown means anything.
 */
#include "ui/screens/pairings/pairing_tile.h"

#include <utility>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/mono.h"
#include "ui/controls/pressable.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr qreal kExpiredOpacity = 0.45;

// The result is a function of the palette rather than a colour, so the choice made here is only
// between danger and tint.
ColorFn ringColor(bool urgent) {
  if (urgent) return [](const AppColors& c) { return c.danger; };
  return [](const AppColors& c) { return c.tint; };
}

}  // namespace

PairingTile::PairingTile(const PendingPairing& pairing, std::function<void(const QString& code)> onOpen,
                         QWidget* parent)
    : QWidget(parent), m_code(QString::fromStdString(pairing.code())), m_onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("pairing-") + m_code);

  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);

  m_ring = new ProgressRing(ProgressRing::Options{.value = 0, .color = ringColor(false)});
  m_ring->setObjectName(QStringLiteral("pairing-ring"));
  auto* ringCentre = new QHBoxLayout(m_ring);
  ringCentre->setContentsMargins(0, 0, 0, 0);
  m_ringIcon = new IconView(IconGlyph::Tv, 18, [](const AppColors& c) { return c.tint; });
  ringCentre->addWidget(m_ringIcon, 0, Qt::AlignCenter);
  row->addWidget(m_ring, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto* code = new Mono(m_code, 22);
  code->setObjectName(QStringLiteral("pairing-code"));
  column->addWidget(code);
  auto* chips = new QHBoxLayout;
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(6);
  m_countdownChip = new ToneChip(
      ToneChip::Options{.label = {}, .tone = QStringLiteral("good"), .icon = IconGlyph::Schedule});
  m_countdownChip->setObjectName(QStringLiteral("pairing-countdown"));
  chips->addWidget(m_countdownChip);
  m_staleChip = new ToneChip(ToneChip::Options{
      .label = QStringLiteral("stale"), .tone = QStringLiteral("warn"), .icon = IconGlyph::WifiOff});
  m_staleChip->setObjectName(QStringLiteral("pairing-stale"));
  m_staleChip->hide();
  chips->addWidget(m_staleChip);
  chips->addStretch(1);
  column->addLayout(chips);
  m_times = new StyledLabel(QString(), StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  m_times->setObjectName(QStringLiteral("pairing-times"));
  column->addWidget(m_times);
  row->addLayout(column, 1);

  m_chevron = new IconView(IconGlyph::ChevronRight, 16, [](const AppColors& c) { return c.tertiary; });
  row->addWidget(m_chevron, 0, Qt::AlignVCenter);

  m_card = new AppCard(AppCard::Options{.child = content,
                                        .padding = QMargins(14, 12, 14, 12),
                                        .margin = QMargins(0, 0, 0, 10),
                                        .onTap = [this] { m_onOpen(m_code); }});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_card);

  // One effect is created here and switched on or off by showExpired. It starts disabled, so the
  // tile is drawn at full strength until a redraw finds it expired. The widget owns the effect
  // once it is set.
  m_fade = new QGraphicsOpacityEffect(this);
  m_fade->setOpacity(kExpiredOpacity);
  m_fade->setEnabled(false);
  setGraphicsEffect(m_fade);

  m_pairing = pairing;
  updateTimes();
  setAccessibleName(QStringLiteral("Pairing code ") + m_code);
}

Pressable* PairingTile::pressable() const {
  return m_card->pressable();
}

// isHidden tells whether the chevron itself was hidden, so the answer is also right while the tile
// or its window is not on screen.
bool PairingTile::showsChevron() const {
  return !m_chevron->isHidden();
}

// The pairing must carry the same code as before: m_code, the code label and the object name are
// not updated. The countdown is left as it was until the caller runs redraw.
void PairingTile::setPairing(const PendingPairing& pairing) {
  // Generated protobuf messages have no equality operator, so the timestamps are compared by their
  // serialised bytes.
  const bool timesChanged =
      pairing.started().SerializeAsString() != m_pairing.started().SerializeAsString() ||
      pairing.expires().SerializeAsString() != m_pairing.expires().SerializeAsString();
  m_pairing = pairing;
  if (timesChanged) updateTimes();
}

void PairingTile::updateTimes() {
  m_times->setStyledText(QStringLiteral("started ") + fmtTime(m_pairing.started()) +
                         QStringLiteral(" · expires ") + fmtTime(m_pairing.expires()));
}

void PairingTile::setStale(bool stale) {
  m_staleChip->setVisible(stale);
}

void PairingTile::redraw(const QDateTime& now) {
  const PairingCountdown next = PairingCountdown::at(m_pairing, now);
  const bool first = !m_drawn;
  m_drawn = true;
  m_countdownChip->setOptions(
      ToneChip::Options{.label = next.chipLabel(), .tone = next.chipTone(), .icon = IconGlyph::Schedule});
  m_ring->setValue(next.fraction);
  // The first redraw applies the colour and the expired state whatever they are, since m_countdown
  // then holds only defaults. Both comparisons need the previous countdown, so they come before it
  // is overwritten.
  if (first || next.urgent != m_countdown.urgent) m_ring->setColor(ringColor(next.urgent));
  const bool expiredChanged = first || next.expired != m_countdown.expired;
  m_countdown = next;
  if (expiredChanged) showExpired(next.expired);
}

// Works in both directions: if a newer answer moves the expiry into the future, the next redraw
// restores the television, the chevron, the full opacity and the tap.
void PairingTile::showExpired(bool expired) {
  m_ringIcon->setGlyph(expired ? IconGlyph::Timer : IconGlyph::Tv);
  m_chevron->setVisible(!expired);
  m_fade->setEnabled(expired);
  // An expired code can no longer be paired: the tile is inert and gives its focus up.
  m_card->pressable()->setOnTap(expired ? std::function<void()>() : [this] { m_onOpen(m_code); });
}
