/*
 * Checks when a tile shows its chevron and runs its tap action, whether the titles in a group
 * share one left edge, and whether a divider is inset equally at both ends. The first two tests
 * run once per row of a data table and fetch its columns by name, so the names and types must
 * match between the two functions. Each test shows a real window and waits until it is exposed
 * before it clicks, measures positions or grabs pixels.
 */
#include <optional>

#include <QTest>

#include "ui/controls/app_tile.h"
#include "ui/controls/check_row.h"
#include "ui/controls/pressable.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/tile_group.h"

// Makes the optional flag known to the metatype system, through which test data columns are stored
// and fetched.
Q_DECLARE_METATYPE(std::optional<bool>)

class AppTileTest final : public QObject {
  Q_OBJECT

 private slots:
  void chevronRules_data();
  void chevronRules();
  void titlesLineUpInAGroup_data();
  void titlesLineUpInAGroup();
  void dividersAreInsetAlikeOnBothSides();
};

// An empty flag leaves the choice to the tile: it shows a chevron when it has an action and is
// enabled. In the rows with a flag, the flag decides the chevron alone and does not change whether
// a tap runs.
void AppTileTest::chevronRules_data() {
  QTest::addColumn<bool>("hasAction");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<std::optional<bool>>("chevron");
  QTest::addColumn<bool>("showsChevron");
  QTest::addColumn<bool>("tapRuns");

  QTest::newRow("action, no flag") << true << true << std::optional<bool>() << true << true;
  QTest::newRow("action, flag false") << true << true << std::optional<bool>(false) << false << true;
  QTest::newRow("no action, no flag") << false << true << std::optional<bool>() << false << false;
  QTest::newRow("no action, flag true") << false << true << std::optional<bool>(true) << true << false;
  QTest::newRow("disabled with action, no flag") << true << false << std::optional<bool>() << false << false;
}

void AppTileTest::chevronRules() {
  QFETCH(bool, hasAction);
  QFETCH(bool, enabled);
  QFETCH(std::optional<bool>, chevron);
  QFETCH(bool, showsChevron);
  QFETCH(bool, tapRuns);

  // The tap action holds this counter by reference, so it is declared before the tile and outlives
  // it.
  int taps = 0;
  AppTile tile({.title = QStringLiteral("Open devices"),
                .onTap = hasAction ? std::function<void()>([&] { ++taps; }) : nullptr,
                .enabled = enabled,
                .chevron = chevron});
  tile.resize(300, 50);
  tile.show();
  QVERIFY(QTest::qWaitForWindowExposed(&tile));

  QCOMPARE(tile.showsChevron(), showsChevron);
  // The tile's answer and the presence of the chevron widget are checked separately, so that the
  // two cannot drift apart.
  QCOMPARE(tile.findChild<QWidget*>(QStringLiteral("tile-chevron")) != nullptr, showsChevron);
  QTest::mouseClick(tile.pressable(), Qt::LeftButton, {}, QPoint(20, 20));
  QCOMPARE(taps, tapRuns ? 1 : 0);
}

void AppTileTest::titlesLineUpInAGroup_data() {
  QTest::addColumn<bool>("withIcons");
  QTest::newRow("a row with an icon") << true;
  QTest::newRow("no icons") << false;
}

void AppTileTest::titlesLineUpInAGroup() {
  QFETCH(bool, withIcons);
  // As in the settings' demo group: a switch row without an icon above an inert row with one.
  TileGroup group({.header = QStringLiteral("Fake controls")});
  group.addTile(new SwitchRow({.title = QStringLiteral("Gateway offline (D5)"),
                               .subtitle = QStringLiteral("Pending pairings go stale.")}));
  group.addTile(new AppTile({.title = QStringLiteral("Service mode normal"),
                             .subtitle = QStringLiteral("Freeze and unfreeze are two-person actions."),
                             .leadingIcon = withIcons ? IconGlyph::CheckCircle : IconGlyph::None}));
  group.addTile(new AppTile({.title = QStringLiteral("Open devices"), .onTap = [] {}}));
  if (withIcons) group.addTile(new CheckRow({.title = QStringLiteral("sports add-on")}));
  group.resize(400, group.sizeHint().height());
  group.show();
  QVERIFY(QTest::qWaitForWindowExposed(&group));

  const auto titles = group.findChildren<StyledLabel*>(QStringLiteral("tile-title"));
  // The check row is added only in the run with icons, hence four titles there and three
  // otherwise.
  QCOMPARE(titles.size(), withIcons ? 4 : 3);
  // A label's own x is relative to its parent, so positions are mapped to the group before they
  // are compared.
  const int start = titles.first()->mapTo(&group, QPoint(0, 0)).x();
  for (const StyledLabel* title : titles) QCOMPARE(title->mapTo(&group, QPoint(0, 0)).x(), start);
  // Without icons nothing is reserved: titles start at the row's padding.
  if (withIcons)
    QVERIFY(start >= 16 + 22);
  else
    QCOMPARE(start, 16);
}

// The dividers between tiles stopped 16 short of the start but ran into the card's end.
void AppTileTest::dividersAreInsetAlikeOnBothSides() {
  TileGroup group({});
  group.addTile(new AppTile({.title = QStringLiteral("Gold")}));
  group.addTile(new AppTile({.title = QStringLiteral("Silver")}));
  group.resize(400, group.sizeHint().height());
  group.show();
  QVERIFY(QTest::qWaitForWindowExposed(&group));
  // The divider is the one thin widget between the two tiles: its drawn span is read from the card.
  const auto tiles = group.findChildren<AppTile*>();
  QCOMPARE(tiles.size(), 2);
  QWidget* card = tiles.first()->parentWidget();
  const QImage image = card->grab().toImage();
  // The pixel row just above the second tile, where the divider lies; the background colour is
  // sampled six rows higher, clear of the line.
  const int y = tiles.last()->mapTo(card, QPoint(0, 0)).y() - 1;
  const QColor background = image.pixelColor(image.width() / 2, y - 6);
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixelColor(x, y) == background) continue;
    if (first < 0) first = x;
    last = x;
  }
  // Fails for -1, when no pixel differed from the background, and for 0, when the line touches the
  // start edge.
  QVERIFY2(first > 0, "no divider drawn");
  // Compares the gap at the end with the gap at the start: in an image 400 wide with the line from
  // 16 to 383, 400 - 1 - 383 gives 16.
  QCOMPARE(image.width() - 1 - last, first);
}

QTEST_MAIN(AppTileTest)
#include "app_tile_test.moc"
