/*
 * Drives a Pressable with synthetic mouse and key events and counts how often its action runs. The
 * cases cover a full tap, a press released elsewhere, the keys that activate it, and a region with
 * no action, which must take neither focus nor a press until one is set.
 */
#include <QLabel>
#include <QTest>

#include "ui/controls/pressable.h"

class PressableTest final : public QObject {
  Q_OBJECT

 private slots:
  void tapRunsActionAndPressedStateFollowsPointer();
  void releaseOutsideDoesNotTap();
  void activateKeysRunAction_data();
  void activateKeysRunAction();
  void withoutActionItIsInert();
};

void PressableTest::tapRunsActionAndPressedStateFollowsPointer() {
  int taps = 0;
  Pressable pressable(new QLabel(QStringLiteral("Open")), {.onTap = [&] { ++taps; }, .radius = 12});
  pressable.resize(200, 40);
  pressable.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pressable));

  // A press on the child reaches the pressable region.
  QWidget* label = pressable.child();
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  QVERIFY(pressable.isPressed());
  // The action belongs to the release, not to the press, so the count is still zero here.
  QCOMPARE(taps, 0);
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
  QVERIFY(!pressable.isPressed());
  QCOMPARE(taps, 1);
  QCOMPARE(pressable.cursor().shape(), Qt::PointingHandCursor);
}

void PressableTest::releaseOutsideDoesNotTap() {
  int taps = 0;
  QWidget window;
  auto* pressable = new Pressable(new QLabel(QStringLiteral("Open")), {.onTap = [&] { ++taps; }}, &window);
  pressable->setGeometry(0, 0, 100, 40);
  window.resize(300, 100);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTest::mousePress(pressable, Qt::LeftButton, {}, QPoint(10, 10));
  // (250, 80) lies outside the 100 by 40 pressable but inside the 300 by 100 window. The move and
  // the release are still sent to the pressable, as under a mouse grab, so it has to judge the
  // position itself.
  QTest::mouseMove(pressable, QPoint(250, 80));
  QTest::mouseRelease(pressable, Qt::LeftButton, {}, QPoint(250, 80));
  QCOMPARE(taps, 0);
  QVERIFY(!pressable->isPressed());
}

void PressableTest::activateKeysRunAction_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("taps");
  QTest::newRow("space") << int(Qt::Key_Space) << 1;
  QTest::newRow("return") << int(Qt::Key_Return) << 1;
  QTest::newRow("enter") << int(Qt::Key_Enter) << 1;
  // A key that does not activate must leave the count at zero.
  QTest::newRow("letter") << int(Qt::Key_A) << 0;
}

void PressableTest::activateKeysRunAction() {
  QFETCH(int, key);
  QFETCH(int, taps);
  int count = 0;
  Pressable pressable(new QLabel(QStringLiteral("Open")), {.onTap = [&] { ++count; }});
  QCOMPARE(pressable.focusPolicy(), Qt::StrongFocus);
  pressable.show();
  QTest::keyClick(&pressable, Qt::Key(key));
  QCOMPARE(count, taps);
}

void PressableTest::withoutActionItIsInert() {
  QWidget window;
  auto* pressable = new Pressable(new QLabel(QStringLiteral("Plain")), {}, &window);
  pressable->setGeometry(0, 0, 100, 40);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(pressable->focusPolicy(), Qt::NoFocus);
  // WA_SetCursor is set once a widget has a cursor of its own; unset, the region shows its
  // parent's cursor.
  QVERIFY(!pressable->testAttribute(Qt::WA_SetCursor));
  QTest::mousePress(pressable, Qt::LeftButton, {}, QPoint(10, 10));
  QVERIFY(!pressable->isPressed());
  QTest::mouseRelease(pressable, Qt::LeftButton, {}, QPoint(10, 10));

  // Gaining an action later makes it interactive.
  int taps = 0;
  pressable->setOnTap([&] { ++taps; });
  QCOMPARE(pressable->focusPolicy(), Qt::StrongFocus);
  QTest::mouseClick(pressable, Qt::LeftButton, {}, QPoint(10, 10));
  QCOMPARE(taps, 1);
}

QTEST_MAIN(PressableTest)
#include "pressable_test.moc"
