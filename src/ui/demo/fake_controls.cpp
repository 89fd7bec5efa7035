/*
 * Shows two rows of the demo store's state and keeps them current. The switch writes to the store
 * through its callback, and the store's changed signal runs follow, which reads the state back
 * into the existing rows. The frozen row is display only, and m_shownFrozen remembers what it
 * shows so that its texts change only when needed.
 */
#include "ui/demo/fake_controls.h"

#include <QVBoxLayout>

#include "fake/fake_store.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/tile_group.h"

namespace {

QString frozenTitle(bool frozen) {
  return frozen ? QStringLiteral("Service FROZEN (via owner proposal)")
                : QStringLiteral("Service mode normal");
}

IconGlyph frozenGlyph(bool frozen) {
  return frozen ? IconGlyph::Snowflake : IconGlyph::CheckCircle;
}

}  // namespace

// The store must not be null: it is read at once for the first values, and the raw pointer is kept
// for later updates.
FakeControls::FakeControls(FakeStore* store, QWidget* parent)
    : QWidget(parent), m_store(store), m_shownFrozen(store->frozen()) {
  setObjectName(QStringLiteral("fake-controls"));
  m_offline = new SwitchRow(SwitchRow::Options{
      .title = QStringLiteral("Gateway offline (D5)"),
      .subtitle = QStringLiteral("Pending pairings go stale; writes stay PENDING until the gateway returns."),
      .value = store->gatewayOffline(),
      .onChanged = [store](bool value) { store->setGatewayOffline(value); }});
  m_offline->setObjectName(QStringLiteral("fake-gateway-offline"));

  // Kept as a member so that follow can swap the glyph without rebuilding the tile.
  m_frozenIcon = new IconView(frozenGlyph(m_shownFrozen), 22);
  m_frozen = new AppTile(AppTile::Options{
      .title = frozenTitle(m_shownFrozen),
      .subtitle = QStringLiteral("Freeze and unfreeze are two-person actions in the owner's console."),
      .leading = m_frozenIcon,
      .chevron = false});
  m_frozen->setObjectName(QStringLiteral("fake-frozen"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new TileGroup(
      TileGroup::Options{.header = QStringLiteral("Fake controls"), .tiles = {m_offline, m_frozen}}));

  connect(m_store, &FakeStore::changed, this, &FakeControls::follow);
}

void FakeControls::follow() {
  // Runs at every change and relies on the switch to cope with a value it already shows; the
  // frozen row has its own check below.
  m_offline->setValue(m_store->gatewayOffline());
  const bool frozen = m_store->frozen();
  if (frozen == m_shownFrozen) return;
  m_shownFrozen = frozen;
  m_frozenIcon->setGlyph(frozenGlyph(frozen));
  // The tile's title label is reached by its object name. If no label has that name, the title
  // stays as it is while the icon and the accessible name still change.
  if (auto* title = m_frozen->findChild<StyledLabel*>(QStringLiteral("tile-title")))
    title->setStyledText(frozenTitle(frozen));
  m_frozen->setAccessibleName(frozenTitle(frozen));
}
