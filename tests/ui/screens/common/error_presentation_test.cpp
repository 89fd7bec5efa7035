/*
 * Checks how a failure is put to the user, as a line in a form, a toast, the stale-version dialog
 * or an error pane, and how the reason dialog takes its answer. Refusals are built by small
 * factories, and a World supplies the session, backend and toast host that the screens need.
 * present() and ask() start a coroutine and hand back a shared slot that its completion fills. The
 * tests then find widgets by object name, send them keys and clicks, and poll the slot. An
 * unfilled slot means the coroutine is still waiting, which is kept apart from an answer of false
 * or of no reason.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "support/scripted_backend.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/toast_host.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/common/error_presentation.h"

// Lets QTest carry an exception pointer in a data column; it has to stand at global scope.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace pb = varnet::activation::v1;

namespace {

// Wraps the refusal without throwing it. Code and reason are set separately so that rows can make
// them disagree and show which one decides. Left to its defaults it carries the message "why", no
// wait and no current record.
std::exception_ptr refusal(int code, pb::ErrorReason reason, const QString& message = QStringLiteral("why"),
                           qint64 retryAfter = 0, std::optional<pb::Device> current = std::nullopt) {
  return std::make_exception_ptr(ApiException(code, message, reason, retryAfter, std::move(current)));
}

// Version 42 reappears in the dialog's heading, while the refusal's message speaks of version 41,
// so the two cannot be mistaken for each other.
pb::Device currentRecord() {
  pb::Device device;
  device.set_id("dev-7");
  device.set_label("Kitchen TV");
  device.set_account_id("acc-1");
  device.set_base_package("basic");
  device.set_version(42);
  device.set_status(pb::DEVICE_STATUS_ACTIVE);
  return device;
}

// A refusal that carries the current record, which is what leads to the dialog. Code and reason
// can be changed to show that either the stale reason or the aborted code is enough beside it.
std::exception_ptr staleRefusal(int code = ApiException::kAborted,
                                pb::ErrorReason reason = pb::ERROR_REASON_STALE_VERSION) {
  return refusal(code, reason, QStringLiteral("version 41 is stale"), 0, currentRecord());
}

// A signed-in session and a screen inside a toast host, as the shell gives screens.
struct World {
  Session session;
  ServiceMode mode;
  // Built from the session's address, so it must stay declared after the session. The host comes
  // last among the objects, so it is destroyed first, while what its widgets may use is still
  // alive.
  ShellNavigation navigation{&session};
  ScriptedBackend backend;
  ToastHost host;
  // A plain pointer: the host shows it through setContent, and one test deletes it under an open
  // dialog.
  QWidget* screen = new QWidget();

  World() {
    // The stub is attached before signing in, and it is the same object whose logoutCalls the
    // sign-out test counts.
    session.setAuth(&backend.signIn);
    session.signIn(signedInAs(QStringLiteral("agent")));
    host.setContent(screen);
    host.resize(640, 480);
    host.show();
  }
  // Holds pointers to this World's members, so it must not outlive the World.
  AppContext context() {
    return AppContext{
        .session = &session, .serviceMode = &mode, .backend = &backend, .navigation = &navigation};
  }
  // Null both before the dialog is created and after it is deleted; the tests rely on each.
  QDialog* dialog(const QString& key) const { return host.findChild<QDialog*>(key); }
};

// Runs a presentError and keeps what it yields.
std::shared_ptr<std::optional<bool>> present(World& world, std::exception_ptr error) {
  // The test and the callback share ownership, so a completion that comes after the test has let
  // go of the slot still writes to live memory.
  auto yielded = std::make_shared<std::optional<bool>>();
  // Bound to the host rather than the screen. Were it bound to the screen, deleting the screen
  // would drop the callback and the slot would never fill.
  QCoro::connect(presentError(world.screen, world.context(), std::move(error)), &world.host,
                 [yielded](bool reload) { *yielded = reload; });
  return yielded;
}

// An empty reason is a real answer, given when the user cancels, so a separate flag tells it from
// a dialog still open.
struct Asked {
  bool done = false;
  std::optional<QString> reason;
};

// Starts the reason dialog and returns at once; the answer lands in the shared struct when the
// dialog closes.
std::shared_ptr<Asked> ask(World& world, bool required) {
  auto asked = std::make_shared<Asked>();
  QCoro::connect(
      askReason(world.screen, QStringLiteral("Suspend"), QStringLiteral("Suspend device"), required),
      &world.host, [asked](std::optional<QString> reason) {
        asked->done = true;
        asked->reason = std::move(reason);
      });
  return asked;
}

}  // namespace

class ErrorPresentationTest final : public QObject {
  Q_OBJECT

 private slots:
  void formLineRepeatsTheServiceOrFallsBack_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("line");
    QTest::newRow("refused") << refusal(16, pb::ERROR_REASON_UNSPECIFIED, QStringLiteral("sign-in refused"))
                             << "sign-in refused";
    // A wait of 42 is added to the message as "(retry after 42 s)"; the row above has none and
    // shows its message alone.
    QTest::newRow("rate limited") << refusal(8, pb::ERROR_REASON_RATE_LIMITED,
                                             QStringLiteral("too many attempts"), 42)
                                  << "too many attempts (retry after 42 s)";
    // An exception that is not an ApiException has no message meant for the user, so the caller's
    // sentence replaces "socket".
    QTest::newRow("not the service") << std::make_exception_ptr(std::runtime_error("socket"))
                                     << "the caller's sentence";
  }
  void formLineRepeatsTheServiceOrFallsBack() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, line);
    QCOMPARE(errorFormLine(error, QStringLiteral("the caller's sentence")), line);
  }

  // A context without a service mode (as some pages are given) still gets the toast.
  void frozenRefusalWithoutAServiceModeStillToasts() {
    World world;
    AppContext context = world.context();
    // Only the frozen mark depends on the service mode, so a null one must not stop the toast.
    context.serviceMode = nullptr;
    QCoro::connect(presentError(world.screen, context,
                                refusal(9, pb::ERROR_REASON_FROZEN, QStringLiteral("owner froze it"))),
                   &world.host, [](bool) {});
    QTRY_VERIFY(world.host.hasToast());
    QCOMPARE(world.host.currentToast()->message, QStringLiteral("Refused: service frozen (owner froze it)"));
  }
  // The toast, the frozen mark and the action of each rule; an empty text means the stale-version
  // dialog instead of a toast.
  void presentFollowsTheRulesInOrder_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QString>("action");
    const QString none;
    // The code here is 9, not the aborted one: the stale reason with a record is enough for the
    // dialog.
    QTest::newRow("stale version with the current record") << staleRefusal(9) << none << false << none;
    // The reverse case: the aborted code with a record opens the dialog though the reason is
    // unspecified.
    QTest::newRow("aborted with the current record")
        << staleRefusal(10, pb::ERROR_REASON_UNSPECIFIED) << none << false << none;
    QTest::newRow("frozen") << refusal(9, pb::ERROR_REASON_FROZEN, QStringLiteral("owner froze it"))
                            << "Refused: service frozen (owner froze it)" << true << none;
    // Code 14 alone would read "Service unavailable", as a later row shows. The reason is looked
    // at first, so the rate limit wins and its 7 seconds appear.
    QTest::newRow("rate limited") << refusal(14, pb::ERROR_REASON_RATE_LIMITED, QStringLiteral("why"), 7)
                                  << "Rate limited — retry after 7 s. why" << false << none;
    QTest::newRow("rate limited without a wait") << refusal(8, pb::ERROR_REASON_RATE_LIMITED)
                                                 << "Rate limited — retry after 0 s. why" << false << none;
    // Shares code 8 with the row above; only the reason tells a daily cap from a rate limit.
    QTest::newRow("cap") << refusal(8, pb::ERROR_REASON_CAP_REACHED) << "Daily cap reached: why" << false
                         << none;
    // Code 16 would otherwise announce an ended session and offer to sign out, which is the wrong
    // advice for someone whose session is still good.
    QTest::newRow("self-approval over unauthenticated")
        << refusal(16, pb::ERROR_REASON_SELF_APPROVAL) << "self-approval refused: why" << false << none;
    QTest::newRow("idempotency") << refusal(9, pb::ERROR_REASON_IDEMPOTENCY_CONFLICT)
                                 << "Idempotency conflict: this request key was already used for a different "
                                    "request. Start the action again. why"
                                 << false << none;
    QTest::newRow("gateway") << refusal(14, pb::ERROR_REASON_GATEWAY_UNREACHABLE)
                             << "Gateway unreachable: this step needs the operator's gateway (pairing code "
                                "lookup). Writes that only push to it are accepted and queued. why"
                             << false << none;
    QTest::newRow("unauthenticated") << refusal(16, pb::ERROR_REASON_UNSPECIFIED)
                                     << "Session ended. Sign in again. why" << false << "Sign out";
    // Without a record the dialog has nothing current to show, so the stale reason is passed over
    // and the code decides.
    QTest::newRow("stale version without a record, unauthenticated")
        << refusal(16, pb::ERROR_REASON_STALE_VERSION) << "Session ended. Sign in again. why" << false
        << "Sign out";
    QTest::newRow("unavailable") << refusal(14, pb::ERROR_REASON_UNSPECIFIED)
                                 << "Service unavailable. Gateways keep enforcing from their own store. why"
                                 << false << none;
    // The same lack of a record with code 10 meets no special rule and ends in the general wording
    // of code, reason and message.
    QTest::newRow("aborted without a current record")
        << refusal(10, pb::ERROR_REASON_STALE_VERSION) << "ABORTED stale-version: why" << false << none;
    // With the reason unspecified, the second word is derived from the code: NOT_FOUND gives
    // "not-found".
    QTest::newRow("any other") << refusal(5, pb::ERROR_REASON_UNSPECIFIED) << "NOT_FOUND not-found: why"
                               << false << none;
    QTest::newRow("not the service") << std::make_exception_ptr(std::runtime_error("boom"))
                                     << "Something went wrong. Try again." << false << none;
    // Rethrowing a null exception pointer is undefined in C++, so this case has to end in the
    // general sentence without being rethrown.
    QTest::newRow("nothing thrown at all")
        << std::exception_ptr() << "Something went wrong. Try again." << false << none;
  }
  void presentFollowsTheRulesInOrder() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QFETCH(bool, frozen);
    QFETCH(QString, action);
    World world;
    const auto yielded = present(world, error);
    // Read straight after the call, with no polling, so the frozen mark must be set before the
    // coroutine first suspends.
    QCOMPARE(world.mode.frozen(), frozen);
    // The dialog rows stop here with the dialog still open; the World's end takes it down.
    if (text.isEmpty()) {
      QTRY_VERIFY(world.dialog(QStringLiteral("stale-dialog")));
      QVERIFY(!world.host.hasToast());
      return;
    }
    // The text function and the toast on screen are checked against the same string, so they
    // cannot drift apart.
    QCOMPARE(errorToastText(error), text);
    QVERIFY(world.host.hasToast());
    QCOMPARE(world.host.currentToast()->message, text);
    QVERIFY(world.host.currentToast()->error);
    QCOMPARE(world.host.currentToast()->actionLabel, action);
    QTRY_VERIFY(yielded->has_value());
    // A toast never asks the screen to reload; only the dialog can yield true.
    QCOMPARE(**yielded, false);
    QVERIFY(!world.dialog(QStringLiteral("stale-dialog")));
  }

  void signOutDismissesTheToastThenSignsOutOnce() {
    World world;
    present(world, refusal(16, pb::ERROR_REASON_UNSPECIFIED));
    QWidget* action = nullptr;
    QTRY_VERIFY((action = world.host.findChild<QWidget*>(QStringLiteral("toast-action"))) &&
                action->isVisible());
    // Starts as true so that the check below also fails if the session never reports a change.
    bool toastWhenSignedOut = true;
    // Samples the toast at the moment the session changes, which proves the order: the toast goes
    // first, then the sign-out.
    QObject::connect(&world.session, &Session::changed, &world.host,
                     [&] { toastWhenSignedOut = world.host.hasToast(); });
    QTest::mouseClick(action, Qt::LeftButton);
    QVERIFY(!world.session.isSignedIn());
    QVERIFY(!toastWhenSignedOut);
    // A second click on the same action must not start another sign-out.
    QTest::mouseClick(action, Qt::LeftButton);
    QTRY_COMPARE(world.backend.signIn.logoutCalls, 1);
    // The first count is polled because logout may run later. Handling the remaining events and
    // counting again catches a second call that arrives late.
    QCoreApplication::processEvents();
    QCOMPARE(world.backend.signIn.logoutCalls, 1);
  }

  // An answer is either a key, for Return and Escape, or the object name of the button to click.
  // Return must act like Reload, and Escape like Cancel.
  void staleDialogYieldsReloadOnlyForReload_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("reload");
    QTest::newRow("Reload") << "stale-reload" << true;
    QTest::newRow("Return") << "Return" << true;
    QTest::newRow("Cancel") << "dialog-cancel" << false;
    QTest::newRow("Escape") << "Escape" << false;
  }
  void staleDialogYieldsReloadOnlyForReload() {
    QFETCH(QString, answer);
    QFETCH(bool, reload);
    World world;
    const auto yielded = present(world, staleRefusal());
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = world.dialog(QStringLiteral("stale-dialog"))) && dialog->isVisible());
    QVERIFY(dialog->isModal());
    const QList<QLabel*> texts = dialog->findChildren<QLabel*>();
    // Exact match against any label in the dialog, so a text may move within the layout but not
    // change its wording.
    const auto shows = [&](const QString& text) {
      return std::any_of(texts.begin(), texts.end(),
                         [&](const QLabel* label) { return label->text() == text; });
    };
    QVERIFY(shows(QStringLiteral("Someone else changed this record")));
    QVERIFY(shows(QStringLiteral("version 41 is stale")));
    QVERIFY(shows(QStringLiteral("Current record (version 42)")));
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("device-summary")));
    QVERIFY(shows(QStringLiteral("Nothing was overwritten. Reload to work from the current record.")));

    if (answer == QLatin1String("Escape"))
      QTest::keyClick(dialog, Qt::Key_Escape);
    else if (answer == QLatin1String("Return"))
      QTest::keyClick(dialog, Qt::Key_Return);
    else
      QTest::mouseClick(dialog->findChild<QWidget*>(answer), Qt::LeftButton);
    QTRY_VERIFY(yielded->has_value());
    QCOMPARE(**yielded, reload);
    QVERIFY(!world.host.hasToast());
    // The dialog must be gone, not merely hidden; deletion may wait for the event loop, hence the
    // polling.
    QTRY_VERIFY(!world.dialog(QStringLiteral("stale-dialog")));
  }

  void screenGoneWhileTheDialogIsOpenYieldsFalse() {
    World world;
    const auto yielded = present(world, staleRefusal());
    QTRY_VERIFY(world.dialog(QStringLiteral("stale-dialog")));
    // With the screen gone there is nothing left to reload, so the coroutine must end by itself
    // with false rather than wait for an answer.
    delete world.screen;
    QTRY_VERIFY(yielded->has_value());
    QCOMPARE(**yielded, false);

    // The second case deletes a whole window, and the dialog beneath it goes too. The waiting
    // coroutine must notice that and must not touch the dialog afterwards.
    auto* window = new QWidget;
    auto* inside = new QWidget(window);
    window->show();
    auto yieldedToo = std::make_shared<std::optional<bool>>();
    QCoro::connect(presentError(inside, world.context(), staleRefusal()), &world.host,
                   [yieldedToo](bool reload) { *yieldedToo = reload; });
    QTRY_VERIFY(window->findChild<QDialog*>(QStringLiteral("stale-dialog")));
    delete window;
    QTRY_VERIFY(yieldedToo->has_value());
    QCOMPARE(**yieldedToo, false);
  }

  // How the reason dialog ends: the text typed (with "|" for Shift+Return), the way it is left, and
  // what askReason yields; "<none>" is no reason at all.
  void reasonDialogConfirmsOnlyWhatItMay_data() {
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("yields");
    QTest::newRow("trimmed") << true << "  lost remote  "
                             << "Return"
                             << "lost remote";
    QTest::newRow("by the confirm action") << true << "lost remote"
                                           << "reason-confirm"
                                           << "lost remote";
    // "first|second" is typed as first, Shift+Return, second, and comes back with a newline
    // between them; the plain Return that follows confirms.
    QTest::newRow("Shift+Return adds a line") << true << "first|second"
                                              << "Return"
                                              << "first\nsecond";
    // When a reason is required, spaces count as nothing: neither Return nor the button may close
    // the dialog.
    QTest::newRow("blank required: Return does nothing") << true << "   "
                                                         << "Return"
                                                         << "<open>";
    QTest::newRow("blank required: confirm does nothing") << true << "   "
                                                          << "reason-confirm"
                                                          << "<open>";
    // An optional reason left blank yields an empty string, meaning confirmed without words. That
    // differs from the cancelled rows, which yield no reason at all.
    QTest::newRow("blank optional") << false << "   "
                                    << "Return"
                                    << "";
    QTest::newRow("empty optional") << false << ""
                                    << "reason-confirm"
                                    << "";
    QTest::newRow("Escape") << true << "typed then dropped"
                            << "Escape"
                            << "<none>";
    QTest::newRow("Cancel") << true << "typed then dropped"
                            << "dialog-cancel"
                            << "<none>";
  }
  void reasonDialogConfirmsOnlyWhatItMay() {
    QFETCH(bool, required);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QString, yields);
    World world;
    const auto asked = ask(world, required);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = world.dialog(QStringLiteral("reason-dialog"))) && dialog->isVisible());
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reason-field"));
    QVERIFY(field);
    // Keys are sent only once the field has focus, which the dialog must give it without a click.
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->placeholderText(), QStringLiteral("Reason (goes in the journal)"));
    auto* confirm = dialog->findChild<QWidget*>(QStringLiteral("reason-confirm"));
    // The field is still empty here, so confirming is open only when the reason is optional.
    QCOMPARE(confirm->isEnabled(), !required);

    // Text without a bar gives one piece and no Shift+Return; empty text gives one empty piece, so
    // nothing is typed.
    const QStringList lines = typed.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(field, lines[i]);
    }
    if (leave == QLatin1String("Return"))
      QTest::keyClick(field, Qt::Key_Return);
    else if (leave == QLatin1String("Escape"))
      QTest::keyClick(field, Qt::Key_Escape);
    else
      QTest::mouseClick(dialog->findChild<QWidget*>(leave), Qt::LeftButton);

    if (yields == QLatin1String("<open>")) {
      // Gives a close that should not happen the chance to show itself before the dialog is found
      // still open.
      QCoreApplication::processEvents();
      QVERIFY(!asked->done);
      QVERIFY(dialog->isVisible());
      QVERIFY(!confirm->isEnabled());
      // Escape must still work after a refused confirm, and it ends the coroutine before the test
      // returns.
      QTest::keyClick(field, Qt::Key_Escape);
      QTRY_VERIFY(asked->done);
      QVERIFY(!asked->reason);
      return;
    }
    QTRY_VERIFY(asked->done);
    if (yields == QLatin1String("<none>")) {
      QVERIFY(!asked->reason);
    } else {
      // Checked before it is read, since reading an empty optional is undefined.
      QVERIFY(asked->reason);
      QCOMPARE(*asked->reason, yields);
    }
  }

  void reasonFieldGrowsToFourLines() {
    World world;
    ask(world, true);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = world.dialog(QStringLiteral("reason-dialog"))) && dialog->isVisible());
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reason-field"));
    const int oneLine = field->height();
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    // Read right after the key, so the field must take its new height at once rather than on a
    // later event.
    const int twoLines = field->height();
    QVERIFY(twoLines > oneLine);
    // Six more breaks make eight lines in all, but the height must stop at four. If one line
    // measures 30 and two measure 48, a line adds 18 and the limit is 30 + 3 * 18 = 84.
    for (int i = 0; i < 6; ++i) QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    const int lineHeight = twoLines - oneLine;
    QCOMPARE(field->height(), oneLine + 3 * lineHeight);
  }

  // The field showed the same thin grey border focused or not: nothing told where typing went.
  void reasonFieldShowsAFocusRing() {
    World world;
    ask(world, true);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = world.dialog(QStringLiteral("reason-dialog"))) && dialog->isVisible());
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reason-field"));
    QTRY_VERIFY(field->hasFocus());
    const QColor tint = AppColors::of(field).tint;
    // Takes the pixel halfway along the second row from the top, where the ring is drawn, and adds
    // up its distance from the tint over the three channels. A sum under 60 passes, so a blended
    // edge off by 10 in each channel, 30 in all, still counts, while 20 in each does not.
    const auto edgeIsTint = [field, tint] {
      const QImage image = field->grab().toImage();
      const QColor edge = image.pixelColor(image.width() / 2, 1);
      return qAbs(edge.red() - tint.red()) + qAbs(edge.green() - tint.green()) +
                 qAbs(edge.blue() - tint.blue()) <
             60;
    };
    QVERIFY(edgeIsTint());
    // Tab moves on to the buttons: the ring goes with the focus.
    QTest::keyClick(field, Qt::Key_Tab);
    // Tab has to move the focus on instead of typing a tab character into the field.
    QVERIFY(!field->hasFocus());
    QVERIFY(!edgeIsTint());
  }

  void errorPaneWordsTheFailureAndRetries_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("note");
    QTest::newRow("refusal") << refusal(7, pb::ERROR_REASON_WRONG_OPERATOR, QStringLiteral("not yours"))
                             << "PERMISSION_DENIED wrong-operator: not yours" << false;
    QTest::newRow("unavailable") << refusal(14, pb::ERROR_REASON_UNSPECIFIED,
                                            QStringLiteral("connect failed"))
                                 << "UNAVAILABLE unavailable: connect failed" << true;
    // The note follows the code, not the reason: a frozen refusal with code 14 still gets it.
    QTest::newRow("frozen over unavailable")
        << refusal(14, pb::ERROR_REASON_FROZEN, QStringLiteral("x")) << "UNAVAILABLE frozen: x" << true;
    // The tags must come out as typed, because an exception's text is not markup.
    QTest::newRow("any other failure")
        << std::make_exception_ptr(std::runtime_error("disk <b>full</b>")) << "disk <b>full</b>" << false;
  }
  void errorPaneWordsTheFailureAndRetries() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QFETCH(bool, note);
    int retries = 0;
    // The pane is built on its own, without a World: it needs only the error and a callback to
    // retry.
    ErrorPane pane(error, [&retries] { ++retries; });
    pane.resize(600, 400);
    pane.show();
    QCOMPARE(pane.objectName(), QStringLiteral("error-pane"));
    auto* shown = pane.findChild<QLabel*>(QStringLiteral("error-pane-text"));
    QCOMPARE(shown->text(), text);
    // A label left to detect the format itself would take the tags for markup and show the word in
    // bold.
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    auto* footnote = pane.findChild<QLabel*>(QStringLiteral("error-pane-note"));
    // The note label is created only when it applies, so its absence is checked as a null lookup
    // rather than as a hidden widget.
    QCOMPARE(footnote != nullptr, note);
    if (footnote)
      QCOMPARE(footnote->text(),
               QStringLiteral("The gateways keep enforcing from their own store; viewers are not affected."));
    QTest::mouseClick(pane.findChild<QWidget*>(QStringLiteral("error-retry")), Qt::LeftButton);
    // One click must call the callback once, and building or showing the pane must not call it.
    QCOMPARE(retries, 1);
  }
};

// The test class is defined in this source file, so its moc file has to be included after it for
// the Q_OBJECT parts to link.
QTEST_MAIN(ErrorPresentationTest)
#include "error_presentation_test.moc"
