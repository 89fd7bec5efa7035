/*
 * Checks how a caught exception becomes user-facing text and side effects. Two table-driven tests
 * feed exception pointers to the form-line and toast-text functions and compare whole strings, so
 * a wording change there must be mirrored here. A final test passes errors through presentError
 * with a real session, service mode and toast host, checking the toast shown, the frozen flag and
 * the sign-out action.
 */
#include <stdexcept>

#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "support/scripted_backend.h"
#include "ui/controls/toast_host.h"
#include "ui/screens/error_presentation.h"

// Lets Qt Test carry exception pointers in its data tables; addColumn and QFETCH need the type
// registered as a metatype.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace pb = varnet::activation::v1;

namespace {

// Builds a service error in the form the functions under test receive. The default message "why"
// marks where the service's own text lands in each expected string.
std::exception_ptr refusal(int code, pb::ErrorReason reason, const QString& message = QStringLiteral("why"),
                           qint64 retryAfter = 0) {
  return std::make_exception_ptr(ApiException(code, message, reason, retryAfter));
}

}  // namespace

class ErrorPresentationTest final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before the slot of the same name without _data, then calls that slot once
  // per row.
  void formLineRepeatsTheServiceOrFallsBack_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("line");
    QTest::newRow("refused") << refusal(16, pb::ERROR_REASON_UNSPECIFIED, QStringLiteral("sign-in refused"))
                             << "sign-in refused";
    // A non-zero wait is appended to the message: 42 gives "(retry after 42 s)".
    QTest::newRow("rate limited") << refusal(8, pb::ERROR_REASON_RATE_LIMITED,
                                             QStringLiteral("too many attempts"), 42)
                                  << "too many attempts (retry after 42 s)";
    // An exception that isn't an ApiException yields the caller's sentence, and its own text,
    // "socket", must not appear.
    QTest::newRow("not the service") << std::make_exception_ptr(std::runtime_error("socket"))
                                     << "the caller's sentence";
  }
  void formLineRepeatsTheServiceOrFallsBack() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, line);
    QCOMPARE(errorFormLine(error, QStringLiteral("the caller's sentence")), line);
  }

  void toastTextFollowsReasonThenCode_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("frozen") << refusal(9, pb::ERROR_REASON_FROZEN) << "Refused: service frozen (why)";
    // The wait defaults to 0 and is still printed, as "0 s", unlike in the form line's "refused"
    // row, which has no wait suffix.
    QTest::newRow("rate limited without a wait")
        << refusal(8, pb::ERROR_REASON_RATE_LIMITED) << "Rate limited — retry after 0 s. why";
    QTest::newRow("cap") << refusal(8, pb::ERROR_REASON_CAP_REACHED) << "Daily cap reached: why";
    // Reason outranks code: 16 with no specific reason reads "Session ended", but here the
    // self-approval wording must win.
    QTest::newRow("self-approval over unauthenticated")
        << refusal(16, pb::ERROR_REASON_SELF_APPROVAL) << "self-approval refused: why";
    QTest::newRow("idempotency") << refusal(9, pb::ERROR_REASON_IDEMPOTENCY_CONFLICT)
                                 << "Idempotency conflict: this request key was already used for a different "
                                    "request. Start the action again. why";
    // Shares code 14 with the "unavailable" row below; only the reason separates the two texts.
    QTest::newRow("gateway") << refusal(14, pb::ERROR_REASON_GATEWAY_UNREACHABLE)
                             << "Gateway unreachable: this step needs the operator's gateway (pairing code "
                                "lookup). Writes that only push to it are accepted and queued. why";
    QTest::newRow("unauthenticated") << refusal(16, pb::ERROR_REASON_UNSPECIFIED)
                                     << "Session ended. Sign in again. why";
    QTest::newRow("unavailable") << refusal(14, pb::ERROR_REASON_UNSPECIFIED)
                                 << "Service unavailable. Gateways keep enforcing from their own store. why";
    QTest::newRow("aborted without a current record")
        << refusal(10, pb::ERROR_REASON_STALE_VERSION) << "ABORTED stale-version: why";
    // With no dedicated wording, the text falls back to the status name, a short label and the
    // message.
    QTest::newRow("any other") << refusal(5, pb::ERROR_REASON_UNSPECIFIED) << "NOT_FOUND not-found: why";
    QTest::newRow("not the service") << std::make_exception_ptr(std::runtime_error("boom"))
                                     << "Something went wrong. Try again.";
  }
  void toastTextFollowsReasonThenCode() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QCOMPARE(errorToastText(error), text);
  }

  void presentShowsTheToastAndActsOnFrozenAndEndedSessions() {
    Session session;
    ServiceMode mode;
    ShellNavigation navigation(&session);
    ScriptedBackend backend;
    session.setAuth(&backend.signIn);
    session.signIn(signedInAs(QStringLiteral("agent")));
    // The context holds plain pointers to these locals, so they must outlive each presentError
    // call.
    const AppContext context{
        .session = &session, .serviceMode = &mode, .backend = &backend, .navigation = &navigation};
    ToastHost host;
    auto* screen = new QWidget();
    // presentError is given the screen but not the host, so the screen is placed in the host
    // before any error is presented.
    host.setContent(screen);

    presentError(screen, context, refusal(9, pb::ERROR_REASON_FROZEN));
    QVERIFY(mode.frozen());
    QCOMPARE(host.currentToast()->message, QStringLiteral("Refused: service frozen (why)"));
    QVERIFY(host.currentToast()->error);
    QVERIFY(host.currentToast()->actionLabel.isEmpty());

    // The new toast becomes the current one. Presenting it only offers the sign-out: the session
    // stays signed in until onAction runs.
    presentError(screen, context, refusal(16, pb::ERROR_REASON_UNSPECIFIED));
    QCOMPARE(host.currentToast()->actionLabel, QStringLiteral("Sign out"));
    QVERIFY(session.isSignedIn());
    host.currentToast()->onAction();
    QVERIFY(!session.isSignedIn());
  }
};

// Supplies main with the application object that the widgets above need. The moc include follows
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ErrorPresentationTest)
#include "error_presentation_test.moc"
