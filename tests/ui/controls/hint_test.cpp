/*
 * Tests attaching a hint to an existing widget and the tip that appears on hover. Wrapping returns
 * the widget itself and keeps the hint as its child, so setting, changing and removing all go
 * through the same call. Hover is simulated with enter and leave events, and finished controls are
 * checked for passing their hint text on.
 */
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include "ui/controls/hint.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/tone_chip.h"

class HintTest final : public QObject {
  Q_OBJECT

 private slots:
  void emptyTextAddsNoTooltip();
  void textBecomesTooltipAndCanBeRemoved();
  void tipShowsAfterRestAndHidesAfterLeave();
  void controlsPassTheirHintThrough();
};

void HintTest::emptyTextAddsNoTooltip() {
  QLabel child(QStringLiteral("chip"));
  QWidget* wrapped = Hint::wrap(&child, QString());
  QCOMPARE(wrapped, &child);
  QVERIFY(child.toolTip().isEmpty());
  QVERIFY(!Hint::of(&child));
  // With no text, no helper object may be left on the widget either.
  QVERIFY(child.children().isEmpty());
}

void HintTest::textBecomesTooltipAndCanBeRemoved() {
  QLabel child(QStringLiteral("chip"));
  QCOMPARE(Hint::wrap(&child, QStringLiteral("under 20 ms")), &child);
  QCOMPARE(child.toolTip(), QStringLiteral("under 20 ms"));
  QVERIFY(Hint::of(&child));

  Hint::wrap(&child, QStringLiteral("20–80 ms"));
  // Wrapping again changes the existing hint; a second one would make two objects react to the
  // same hover.
  QCOMPARE(child.findChildren<Hint*>().size(), 1);
  QCOMPARE(Hint::of(&child)->text(), QStringLiteral("20–80 ms"));

  // Empty text removes the hint, and at once: no event loop runs before the checks.
  Hint::wrap(&child, QString());
  QVERIFY(!Hint::of(&child));
  QVERIFY(child.toolTip().isEmpty());
}

void HintTest::tipShowsAfterRestAndHidesAfterLeave() {
  QLabel child(QStringLiteral("chip"));
  Hint::wrap(&child, QStringLiteral("push synced"));
  child.show();
  QVERIFY(QTest::qWaitForWindowExposed(&child));
  Hint* hint = Hint::of(&child);

  // Sent directly, so the test does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), child.mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(&child, &enter);
  // The tip waits for the pointer to rest, so it must not be up right after entering; it then has
  // two seconds to appear.
  QVERIFY(!hint->isTipShown());
  QTRY_VERIFY_WITH_TIMEOUT(hint->isTipShown(), 2000);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&child, &leave);
  QTRY_VERIFY_WITH_TIMEOUT(!hint->isTipShown(), 2000);
}

void HintTest::controlsPassTheirHintThrough() {
  ToneChip plain({.label = QStringLiteral("ACTIVE"), .tone = QStringLiteral("good")});
  QVERIFY(plain.toolTip().isEmpty());
  QVERIFY(!Hint::of(&plain));

  ToneChip hinted({.label = QStringLiteral("PENDING"),
                   .tone = QStringLiteral("warn"),
                   .hint = QStringLiteral("push pending, 1 attempt(s)")});
  QCOMPARE(hinted.toolTip(), QStringLiteral("push pending, 1 attempt(s)"));

  // Without a press handler the action is disabled, yet its hint still serves as tooltip and as
  // the accessible name of a control that has only an icon.
  IconAction action({.icon = IconGlyph::Logout, .hint = QStringLiteral("Sign out")});
  QCOMPARE(action.toolTip(), QStringLiteral("Sign out"));
  QCOMPARE(action.accessibleName(), QStringLiteral("Sign out"));
  QVERIFY(!action.isEnabled());
}

QTEST_MAIN(HintTest)
#include "hint_test.moc"
