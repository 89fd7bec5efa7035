/*
 * Checks when the two buttons accept a press: a primary button only while it has an action and is
 * not busy, a secondary one only with an action. The primary button's refusals are each followed
 * by the change that lifts them, so a button that is simply dead would fail too.
 */
#include <QTest>

#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"

class PrimaryButtonTest final : public QObject {
  Q_OBJECT

 private slots:
  void busyButtonIgnoresPresses_data();
  void busyButtonIgnoresPresses();
  void withoutActionItIsDisabled();
  void secondaryWithoutActionIsDisabled();
};

void PrimaryButtonTest::busyButtonIgnoresPresses_data() {
  QTest::addColumn<bool>("busyFromOptions");
  QTest::newRow("set busy later") << false;
  QTest::newRow("busy from the start") << true;
}

void PrimaryButtonTest::busyButtonIgnoresPresses() {
  QFETCH(bool, busyFromOptions);
  int presses = 0;
  PrimaryButton button(
      {.label = QStringLiteral("Activate"), .onPressed = [&] { ++presses; }, .busy = busyFromOptions});
  button.resize(button.sizeHint());
  button.show();
  QVERIFY(QTest::qWaitForWindowExposed(&button));
  if (!busyFromOptions) button.setBusy(true);

  // Mouse, keyboard and a direct call are three separate ways into the button, and busy has to
  // close them all.
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Space);
  button.click();
  QCOMPARE(presses, 0);
  QVERIFY(!button.isEnabled());

  button.setBusy(false);
  QVERIFY(button.isEnabled());
  QTest::mouseClick(&button, Qt::LeftButton);
  // One press, not four: the three refused ones were dropped, not held back until the button was
  // free.
  QCOMPARE(presses, 1);
}

void PrimaryButtonTest::withoutActionItIsDisabled() {
  PrimaryButton button({.label = QStringLiteral("Save")});
  QVERIFY(!button.isEnabled());
  int presses = 0;
  button.setAction([&] { ++presses; });
  QVERIFY(button.isEnabled());
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(presses, 1);
  // An empty function counts as no action, so clearing it disables the button again.
  button.setAction({});
  QVERIFY(!button.isEnabled());
}

void PrimaryButtonTest::secondaryWithoutActionIsDisabled() {
  SecondaryButton without({.label = QStringLiteral("Retry")});
  QVERIFY(!without.isEnabled());
  SecondaryButton with({.label = QStringLiteral("Retry"), .onPressed = [] {}});
  QVERIFY(with.isEnabled());
}

QTEST_MAIN(PrimaryButtonTest)
#include "primary_button_test.moc"
