/*
 * Checks that the selection controls report what the user asks for without changing their own
 * state. The click or call reaches a callback that records the requested value; the control goes
 * on showing the old value until its owner sets a new one. The tests therefore look at both sides:
 * the recorded values and the state still displayed.
 */
#include <QTest>

#include "ui/controls/app_tile.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/pressable.h"
#include "ui/controls/segments.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/tick_box.h"
#include "ui/controls/toggle_switch.h"

class RowsTest final : public QObject {
  Q_OBJECT

 private slots:
  void switchRowAsksForNewValue();
  void checkRowAsksForNewValue();
  void choiceRowReportsItsValue();
  void pillToggleAsksForNegatedValue();
  void segmentsReportChosenValueOnly();
};

void RowsTest::switchRowAsksForNewValue() {
  // The callback writes to this list by reference, so it has to outlive the row.
  QList<bool> asked;
  SwitchRow row({.title = QStringLiteral("Gateway offline (D5)"),
                 .value = true,
                 .onChanged = [&](bool value) { asked << value; }});
  row.resize(400, 60);
  row.show();
  QVERIFY(QTest::qWaitForWindowExposed(&row));
  QVERIFY(!row.tile()->showsChevron());

  QTest::mouseClick(row.tile()->pressable(), Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseClick(row.toggle(), Qt::LeftButton);
  // A tap on the row and a click on the switch take the same path. Both ask for false, the
  // opposite of the value true, because the first request did not change it.
  QCOMPARE(asked, (QList<bool>{false, false}));
  // The switch shows the owner's value until the owner changes it.
  QVERIFY(row.toggle()->value());
  row.setValue(false);
  QVERIFY(!row.toggle()->value());
  QTest::mouseClick(row.toggle(), Qt::LeftButton);
  // Now that the owner has set false, the next request is for true.
  QCOMPARE(asked.last(), true);
}

void RowsTest::checkRowAsksForNewValue() {
  QList<bool> asked;
  CheckRow row(
      {.title = QStringLiteral("sports"), .value = false, .onChanged = [&](bool value) { asked << value; }});
  row.resize(400, 60);
  row.show();
  QVERIFY(QTest::qWaitForWindowExposed(&row));
  QVERIFY(!row.tile()->showsChevron());
  QTest::mouseClick(row.tile()->pressable(), Qt::LeftButton, {}, QPoint(200, 20));
  QTest::mouseClick(row.checkBox(), Qt::LeftButton);
  // The value stays false between the two clicks, so both ask for true.
  QCOMPARE(asked, (QList<bool>{true, true}));
  QVERIFY(!row.checkBox()->value());
}

void RowsTest::choiceRowReportsItsValue() {
  // Starts as an invalid QVariant, so a match with "gold" proves that the callback ran.
  QVariant chosen;
  ChoiceRow row({.value = QStringLiteral("gold"),
                 .groupValue = QStringLiteral("basic"),
                 .onSelected = [&](const QVariant& value) { chosen = value; },
                 .title = QStringLiteral("gold")});
  row.resize(400, 60);
  row.show();
  QVERIFY(QTest::qWaitForWindowExposed(&row));
  // A row is selected when its value equals the group's: "gold" against "basic" is not, and
  // becomes so once the group value is "gold".
  QVERIFY(!row.isSelected());
  QVERIFY(!row.tile()->showsChevron());
  QTest::mouseClick(row.tile()->pressable(), Qt::LeftButton, {}, QPoint(20, 20));
  QCOMPARE(chosen, QVariant(QStringLiteral("gold")));
  row.setGroupValue(QStringLiteral("gold"));
  QVERIFY(row.isSelected());
}

void RowsTest::pillToggleAsksForNegatedValue() {
  QList<bool> asked;
  PillToggle pill({.label = QStringLiteral("sports"), .selected = true, .onChanged = [&](bool value) {
                     asked << value;
                   }});
  pill.show();
  QTest::mouseClick(&pill, Qt::LeftButton);
  QCOMPARE(asked, QList<bool>{false});
  QVERIFY(pill.isSelected());

  PillToggle inert({.label = QStringLiteral("movies")});
  // Without a callback the pill could report nothing, so it is disabled.
  QVERIFY(!inert.isEnabled());
}

void RowsTest::segmentsReportChosenValueOnly() {
  QVariantList asked;
  Segments segments({.segments = {{1, QStringLiteral("All")},
                                  {QVariant(), QStringLiteral("None")},
                                  {3, QStringLiteral("Revoked")}},
                     .selected = 1,
                     .onChanged = [&](const QVariant& value) { asked << value; }});
  QCOMPARE(segments.selected(), QVariant(1));
  // choose takes a position, counted from 0, not a value: position 2 is the segment with value 3.
  segments.choose(2);
  segments.choose(1);  // a segment without a value is never reported
  segments.choose(7);  // out of range
  QCOMPARE(asked, QVariantList{3});
  // Reporting 3 has not moved the selection; setSelected below does, and it takes a value, not a
  // position.
  QCOMPARE(segments.selected(), QVariant(1));
  segments.setSelected(3);
  QCOMPARE(segments.selected(), QVariant(3));
}

QTEST_MAIN(RowsTest)
#include "rows_test.moc"
