/*
 * Builds a settings page with a backend card and a version line, and adds simulation controls when
 * the backend is the fake one. The constructor finds the fake's store by a cast, and m_store then
 * stands for demo mode throughout. A switch writes to the store, the store signals the change, and
 * rebuildFakeControls() replaces the whole group with one read from the store.
 */
#include "ui/screens/settings_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "api/backend.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "ui/controls/app_card.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/tile_group.h"

namespace {

// Makes the card from a single flag, so that icon, headline and footnote agree.
QWidget* backendCard(bool demo) {
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  // The colour is a function of the palette, not a fixed value.
  auto* icon = demo ? new IconView(IconGlyph::Flask, 28, [](const AppColors& c) { return c.warning; })
                    : new IconView(IconGlyph::Cloud, 28, [](const AppColors& c) { return c.tint; });
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout();
  text->setSpacing(4);
  const QString headline = demo ? QStringLiteral("FAKE BACKEND — no server") : QStringLiteral("Live service");
  const QString footnote =
      demo ? QStringLiteral(
                 "This build talks to an in-memory demo store instead of the Varnet service. The backend "
                 "is chosen when the program is built: build with the setting BACKEND=grpc for the live "
                 "service. The fake needs no server, and every screen marks it with the amber banner.")
           : QStringLiteral(
                 "The Orvel connects to the Varnet service over one fixed, encrypted route. "
                 "There is nothing to configure.");
  auto* title = new StyledLabel(headline, StyledLabel::Options{.role = TextRole::Headline});
  title->setObjectName(QStringLiteral("settings-backend-title"));
  text->addWidget(title);
  text->addWidget(new StyledLabel(footnote, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));
  // The text takes the width the icon leaves, which the wrapped footnote needs.
  row->addLayout(text, 1);
  auto* card = new AppCard(AppCard::Options{.child = content});
  card->setObjectName(QStringLiteral("settings-backend"));
  return card;
}

}  // namespace

SettingsScreen::SettingsScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("settings-screen"));
  // The cast gives null for any other backend, and m_store is then null too: no controls are built
  // and nothing is connected.
  auto* fake = dynamic_cast<FakeBackend*>(m_context.backend);
  m_store = fake ? fake->store() : nullptr;

  auto* body = new PageBody(760);
  body->addWidget(new LargeTitle(LargeTitle::Options{.title = QStringLiteral("Settings")}));
  body->addWidget(backendCard(m_store != nullptr));
  auto* version =
      new StyledLabel(QStringLiteral("Orvel 1.0.0 Beta"), StyledLabel::Options{.role = TextRole::Footnote});
  version->setObjectName(QStringLiteral("settings-version"));
  body->addWidget(version);

  if (m_store) {
    body->column()->addSpacing(18);
    // The controls have a layout of their own, so a rebuilt group returns to the same place, above
    // the stretch added below, and not at the end of the page.
    m_fakeControlsHolder = new QVBoxLayout();
    m_fakeControlsHolder->setContentsMargins(0, 0, 0, 0);
    body->column()->addLayout(m_fakeControlsHolder);
    // The first group is built directly, as the signal only reports later changes. The holder must
    // exist by now.
    rebuildFakeControls();
    connect(m_store, &FakeStore::changed, this, &SettingsScreen::rebuildFakeControls);
  }
  body->column()->addStretch(1);

  auto* scroll = new QScrollArea();
  // Lets the body follow the width of the viewport; otherwise the scroll area would leave the body
  // at its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(body);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

// Needs m_store and m_fakeControlsHolder, so it is called and connected only in demo mode.
void SettingsScreen::rebuildFakeControls() {
  // Rebuilt from the store on every change, so the switch always shows the store's own value.
  if (m_fakeControls) {
    // Hidden before it loses its parent, since a widget without one counts as a window.
    m_fakeControls->hide();
    m_fakeControls->setParent(nullptr);
    // Deleted later and not at once: the change may come from the old group's own switch, whose
    // callback is then still running.
    m_fakeControls->deleteLater();
  }
  // The switch's callback captures this local pointer, and so reaches the store without going
  // through the screen.
  FakeStore* store = m_store;
  auto* offline = new SwitchRow(SwitchRow::Options{
      .title = QStringLiteral("Gateway offline (D5)"),
      .subtitle = QStringLiteral("Pending pairings go stale; writes stay PENDING until the gateway returns."),
      .value = store->gatewayOffline(),
      .onChanged = [store](bool value) { store->setGatewayOffline(value); }});
  offline->setObjectName(QStringLiteral("fake-gateway-offline"));

  // Read once, so that the title and the icon describe the same moment. The row only reports the
  // mode and is given no action.
  const bool frozen = store->frozen();
  auto* frozenRow = new AppTile(AppTile::Options{
      .title = frozen ? QStringLiteral("Service FROZEN (via owner proposal)")
                      : QStringLiteral("Service mode normal"),
      .subtitle = QStringLiteral("Freeze and unfreeze are two-person actions in the owner's console."),
      .leadingIcon = frozen ? IconGlyph::Snowflake : IconGlyph::CheckCircle,
      .chevron = false});
  frozenRow->setObjectName(QStringLiteral("fake-frozen"));

  m_fakeControls = new TileGroup(
      TileGroup::Options{.header = QStringLiteral("Fake controls"), .tiles = {offline, frozenRow}});
  m_fakeControls->setObjectName(QStringLiteral("fake-controls"));
  // The holder is empty again by now, so it contains one group at a time.
  m_fakeControlsHolder->addWidget(m_fakeControls);
}
