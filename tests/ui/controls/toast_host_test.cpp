/*
 * Checks the toast overlay through both ways in: ToastHost::showToast, called on a host directly,
 * and the free showToast, which starts from some widget and looks for a host from there. Each test
 * builds its own host on the stack and reads the result back through hasToast, currentToast, the
 * toastChanged signal or child widgets found by object name. Tests that click a button first wait
 * for the window to be exposed or active.
 */
#include <chrono>

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/controls/show_toast.h"
#include "ui/controls/toast_host.h"

using namespace std::chrono_literals;

class ToastHostTest final : public QObject {
  Q_OBJECT

 private slots:
  void showsForSixSecondsByDefault();
  void secondToastReplacesFirstAndStaysItsFullDuration();
  void actionDismissesBeforeItRuns();
  void closeButtonDismisses();
  void withoutHostOnlyLogsDebugLine();
  void dialogReachesHostOfItsParentWindow();
  void toastStaysClearOfTheFocusedField_data();
  void toastStaysClearOfTheFocusedField();
};

void ToastHostTest::showsForSixSecondsByDefault() {
  ToastHost host;
  QCOMPARE(host.duration(), 6000ms);
  auto* content = new QWidget;
  host.setContent(content);
  showToast(content, QStringLiteral("Saved"));
  QVERIFY(host.hasToast());
  QCOMPARE(host.currentToast()->message, QStringLiteral("Saved"));
  QVERIFY(!host.currentToast()->error);
}

void ToastHostTest::secondToastReplacesFirstAndStaysItsFullDuration() {
  constexpr auto kDuration = 400ms;
  ToastHost host;
  host.setDuration(kDuration);
  host.resize(400, 300);
  host.show();

  QStringList seen;
  connect(&host, &ToastHost::toastChanged, this,
          [&] { seen << (host.hasToast() ? host.currentToast()->message : QStringLiteral("<none>")); });

  // Stays invalid until the callback calls start(), so the wait below cannot end before the second
  // toast has been shown, even if the callback runs late.
  QElapsedTimer sinceSecond;
  host.showToast(Toast{.message = QStringLiteral("first")});
  // The second toast comes halfway through the first one's time; the first timer must not clear it.
  QTimer::singleShot(kDuration / 2, &host, [&] {
    // Shown at about 200 ms. The first toast's timer would be due at 400 ms, but this one has to
    // last until about 600 ms.
    host.showToast(Toast{.message = QStringLiteral("second"), .error = true});
    sinceSecond.start();
  });
  // Both halves matter: without isValid(), an expiry of the first toast before a late callback
  // would also end the wait.
  QTRY_VERIFY_WITH_TIMEOUT(sinceSecond.isValid() && !host.hasToast(), 3000);

  QCOMPARE(seen, (QStringList{"first", "second", "<none>"}));
  // Qt's default timers may fire up to 5% early; the first toast's timer would have fired at half.
  QVERIFY2(sinceSecond.elapsed() >= kDuration.count() * 9 / 10,
           qPrintable(QString::number(sinceSecond.elapsed())));
  // The widget must be gone from the host's tree, not just hidden.
  QCOMPARE(host.findChildren<QWidget*>(QStringLiteral("toast")).size(), 0);
}

void ToastHostTest::actionDismissesBeforeItRuns() {
  ToastHost host;
  host.resize(500, 300);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  int runs = 0;
  bool toastGoneWhenRun = false;
  showToast(&host, QStringLiteral("Device removed"),
            ToastOptions{.actionLabel = QStringLiteral("Undo"), .onAction = [&] {
                           ++runs;
                           // Sampled inside the callback because the order shows only here: after
                           // the click hasToast() is false whether the dismissal came before or
                           // after the action.
                           toastGoneWhenRun = !host.hasToast();
                         }});
  auto* action = host.findChild<QToolButton*>(QStringLiteral("toast-action"));
  QVERIFY(action);
  QCOMPARE(action->text(), QStringLiteral("Undo"));
  QTest::mouseClick(action, Qt::LeftButton);
  QCOMPARE(runs, 1);
  QVERIFY(toastGoneWhenRun);
  QVERIFY(!host.hasToast());
}

void ToastHostTest::closeButtonDismisses() {
  ToastHost host;
  host.resize(500, 300);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  showToast(&host, QStringLiteral("Saved"));
  // No actionLabel was given, so the action button must be missing altogether.
  QVERIFY(!host.findChild<QToolButton*>(QStringLiteral("toast-action")));
  auto* close = host.findChild<QToolButton*>(QStringLiteral("toast-close"));
  QVERIFY(close);
  // Created after the toast is up, so the single signal counted below is the dismissal and not the
  // showing.
  QSignalSpy changed(&host, &ToastHost::toastChanged);
  QTest::mouseClick(close, Qt::LeftButton);
  QVERIFY(!host.hasToast());
  QCOMPARE(changed.size(), 1);
}

void ToastHostTest::withoutHostOnlyLogsDebugLine() {
  QWidget orphan;
  auto* child = new QLineEdit(&orphan);
  // Has to be registered before the call that logs. Qt Test also fails the test if this exact
  // message never arrives, so the line is a check as well as a filter.
  QTest::ignoreMessage(QtDebugMsg, "toast (no host): Saved the label");
  showToast(child, QStringLiteral("Saved the label"));
  QVERIFY(orphan.findChildren<QWidget*>(QStringLiteral("toast")).isEmpty());
  QVERIFY(!findToastHost(child));
}

void ToastHostTest::dialogReachesHostOfItsParentWindow() {
  ToastHost host;
  auto* content = new QWidget;
  host.setContent(content);
  // The dialog is a window of its own, so a search that stopped at field->window() would miss the
  // host; only the parent link to content leads there. Declared after host, the dialog is
  // destroyed first and leaves content's child list before content can go.
  QDialog dialog(content);
  auto* field = new QLineEdit(&dialog);
  showToast(field, QStringLiteral("Reason is required"), {.error = true});
  QVERIFY(host.hasToast());
  QVERIFY(host.currentToast()->error);
}

QTEST_MAIN(ToastHostTest)
#include "toast_host_test.moc"

void ToastHostTest::toastStaysClearOfTheFocusedField_data() {
  // Top edge of the field inside the content, in pixels; -1 marks the field that fills the window.
  QTest::addColumn<int>("fieldTop");
  QTest::addColumn<bool>("focusFirst");  // false: the focus moves into the field under the toast
  QTest::newRow("field at the bottom, focused first") << 500 << true;
  QTest::newRow("field at the bottom, focused later") << 500 << false;
  QTest::newRow("field at the top") << 20 << true;
  QTest::newRow("field where the toast stands, short window") << 60 << true;
  QTest::newRow("field filling the window") << -1 << true;
}

// The toast stood over the field being typed in, hiding what was typed.
void ToastHostTest::toastStaysClearOfTheFocusedField() {
  QFETCH(int, fieldTop);
  QFETCH(bool, focusFirst);
  ToastHost host;
  auto* content = new QWidget;
  auto* field = new QLineEdit(content);
  auto* other = new QLineEdit(content);
  other->setGeometry(10, 0, 100, 20);
  host.setContent(content);
  // Tops below 100, -1 included, get the 200 pixel window. A field at 60 then covers 60 to 95 and
  // leaves room only beneath it, while a field at 500 covers 500 to 535 of 600.
  const int height = fieldTop < 100 ? 200 : 600;
  host.resize(400, height);
  // -1: a text area from top to bottom; the toast has nowhere clear to go and stays in the window.
  field->setGeometry(20, qMax(0, fieldTop), 360, fieldTop < 0 ? height : 36);
  host.show();
  host.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&host));
  (focusFirst ? field : other)->setFocus(Qt::MouseFocusReason);
  showToast(content, QStringLiteral("Device dev_1 was changed elsewhere; reload to see it"));
  // Here the toast is already up when the field gains focus, so it has to react to the focus
  // change and not only choose its place when shown.
  if (!focusFirst) QTest::mouseClick(field, Qt::LeftButton);
  QTRY_VERIFY(field->hasFocus());
  auto* toast = host.findChild<QWidget*>(QStringLiteral("toast"));
  QVERIFY(toast);
  // Ten pixels are taken off each side before comparing, so an overlap by the toast widget's outer
  // margin alone does not count.
  const QRect card = toast->geometry().adjusted(10, 10, -10, -10);
  // Mapped into host coordinates so that the field can be compared with the toast's rectangle.
  const QRect shown(field->mapTo(&host, QPoint(0, 0)), field->size());
  // Holds for each row, also the one that returns early below because no place clear of the field
  // exists.
  QVERIFY(host.rect().contains(card));
  if (fieldTop < 0) return;
  QVERIFY2(!card.intersects(shown), qPrintable(QStringLiteral("toast %1..%2, field %3..%4")
                                                   .arg(card.top())
                                                   .arg(card.bottom())
                                                   .arg(shown.top())
                                                   .arg(shown.bottom())));
  QVERIFY(host.rect().contains(card));
}
