#include <optional>

#include <QTest>

#include "ui/controls/app_tile.h"
#include "ui/controls/pressable.h"

Q_DECLARE_METATYPE(std::optional<bool>)

class AppTileTest final : public QObject {
  Q_OBJECT

 private slots:
  void chevronRules_data();
  void chevronRules();
};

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

  int taps = 0;
  AppTile tile({.title = QStringLiteral("Open devices"),
                .onTap = hasAction ? std::function<void()>([&] { ++taps; }) : nullptr,
                .enabled = enabled,
                .chevron = chevron});
  tile.resize(300, 50);
  tile.show();
  QVERIFY(QTest::qWaitForWindowExposed(&tile));

  QCOMPARE(tile.showsChevron(), showsChevron);
  QCOMPARE(tile.findChild<QWidget*>(QStringLiteral("tile-chevron")) != nullptr, showsChevron);
  QTest::mouseClick(tile.pressable(), Qt::LeftButton, {}, QPoint(20, 20));
  QCOMPARE(taps, tapRuns ? 1 : 0);
}

QTEST_MAIN(AppTileTest)
#include "app_tile_test.moc"
