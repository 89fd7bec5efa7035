/*
 * Fills and submits the sign-in form with simulated keys, clicks and a paste, then checks the
 * request that reached the backend and what the screen shows once the test answers it. A test
 * submits first, reads the recorded logins, and only then calls fail or succeed on the scripted
 * sign-in, waiting with QTRY macros for the screen to take the answer. A new session, backend and
 * screen are made for each run, so no recorded login or message carries over.
 */
#include <stdexcept>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "support/scripted_backend.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/primary_button.h"
#include "ui/frame/demo_panel.h"
#include "ui/screens/signin/sign_in_screen.h"

namespace {

// Stands in for the demo's marks: plain widgets the test can find by name.
class StandInDemoPanel final : public DemoPanel {
 public:
  QWidget* createBanner() override { return named("stand-in-banner"); }
  QWidget* createIdentities() override { return named("stand-in-identities"); }
  QWidget* createControls() override { return named("stand-in-controls"); }

 private:
  // Makes a new widget on each call, with no parent and no pointer kept here, so the caller has to
  // take it over. The name is both the object name to search for and the text shown.
  static QWidget* named(const char* name) {
    auto* widget = new QLabel(QLatin1String(name));
    widget->setObjectName(QLatin1String(name));
    return widget;
  }
};

}  // namespace

class SignInScreenTest final : public QObject {
  Q_OBJECT

 private:
  // The order matters: the navigation is built on the session, and the screen holds plain pointers
  // to the objects above it, so it is declared last and destroyed first.
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ServiceMode> m_mode;
  std::unique_ptr<ShellNavigation> m_navigation;
  std::unique_ptr<ScriptedBackend> m_backend;
  std::unique_ptr<SignInScreen> m_screen;

  // Used to read a field's rule error; edit() takes the same keys but finds the line edit, for its
  // text and for sending keys.
  AppTextField* field(const char* key) { return m_screen->findChild<AppTextField*>(QLatin1String(key)); }
  QLineEdit* edit(const char* key) { return m_screen->findChild<QLineEdit*>(QLatin1String(key)); }
  QString errorLine() { return m_screen->findChild<QLabel*>(QStringLiteral("signin-error"))->text(); }

  void fill(const QString& op, const QString& user, const QString& password, const QString& totp) {
    for (auto [key, text] : {std::pair{"signin-operator", op}, std::pair{"signin-user", user},
                             std::pair{"signin-password", password}, std::pair{"signin-totp", totp}}) {
      // Cleared first because typing adds to whatever is there, such as names the screen filled in
      // itself. An empty text therefore leaves the field empty.
      edit(key)->clear();
      QTest::keyClicks(edit(key), text);
    }
  }
  // May be called again within a test: the new screen replaces the one from init() but keeps the
  // same session and backend, so it sees what has happened to them since.
  void openScreen(DemoPanel* demo = nullptr, QSize size = {400, 600}) {
    m_screen = std::make_unique<SignInScreen>(AppContext{.session = m_session.get(),
                                                         .serviceMode = m_mode.get(),
                                                         .backend = m_backend.get(),
                                                         .navigation = m_navigation.get(),
                                                         .demo = demo});
    m_screen->resize(size);
    m_screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
  }

 private slots:
  // Runs before every test and every data row. The screen is opened last, as it takes pointers to
  // the other four.
  void init() {
    m_session = std::make_unique<Session>();
    m_mode = std::make_unique<ServiceMode>();
    m_navigation = std::make_unique<ShellNavigation>(m_session.get());
    m_backend = std::make_unique<ScriptedBackend>();
    openScreen();
  }
  // The screen must go before the next init() replaces the session and backend it points at.
  void cleanup() { m_screen.reset(); }

  void emptyFormShowsEveryRuleAndSendsNothing() {
    fill({}, {}, {}, {});
    QTest::mouseClick(m_screen->findChild<PrimaryButton*>(QStringLiteral("signin-submit")), Qt::LeftButton);
    QCOMPARE(field("signin-operator")->error(), QStringLiteral("required"));
    QCOMPARE(field("signin-user")->error(), QStringLiteral("required"));
    QCOMPARE(field("signin-password")->error(), QStringLiteral("required"));
    // An empty code gets the code rule's own text rather than "required".
    QCOMPARE(field("signin-totp")->error(), QStringLiteral("enter the 6-digit code"));
    QVERIFY(m_backend->signIn.logins.empty());
    QVERIFY(!m_screen->isBusy());
  }

  void noRuleRunsBeforeSubmit() {
    // The user is empty and the code is one digit long, so both would fail if the rules ran while
    // typing.
    fill(QStringLiteral("x"), {}, {}, QStringLiteral("1"));
    QCOMPARE(field("signin-user")->error(), QString());
    QCOMPARE(field("signin-totp")->error(), QString());
  }

  // An empty "sent" marks a code that must be refused; otherwise it is the code expected in the
  // request.
  void codeRule_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sent");
    QTest::newRow("six digits") << "123456"
                                << "123456";
    QTest::newRow("spaces around") << "  123456 "
                                   << "123456";
    QTest::newRow("five digits") << "12345"
                                 << "";
    // The field must not cut the code to six digits, or 123456 would be sent instead of an error
    // shown.
    QTest::newRow("seven digits") << "1234567"
                                  << "";
    QTest::newRow("a letter") << "12a456"
                              << "";
    // Trimming takes off only the outer spaces, so the one in the middle stays and the code is
    // refused.
    QTest::newRow("inner space") << "123 456"
                                 << "";
  }
  void codeRule() {
    QFETCH(QString, code);
    QFETCH(QString, sent);
    // Each text is padded with spaces to show which ones are trimmed: the operator and user are,
    // the password is not.
    fill(QStringLiteral(" demo-b "), QStringLiteral(" anvik "), QStringLiteral("  pass word "), code);
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    if (sent.isEmpty()) {
      QVERIFY(m_backend->signIn.logins.empty());
      QCOMPARE(field("signin-totp")->error(), QStringLiteral("enter the 6-digit code"));
      return;
    }
    QCOMPARE(m_backend->signIn.logins.size(), size_t(1));
    const LoginRequest& request = m_backend->signIn.logins.front();
    QCOMPARE(request.totp, sent);
    QCOMPARE(request.operatorId, QStringLiteral("demo-b"));
    QCOMPARE(request.user, QStringLiteral("anvik"));
    // The password goes as typed, spaces and all.
    QCOMPARE(request.password, QStringLiteral("  pass word "));
  }

  // The first attempt is left unanswered, so the second Return and the click both arrive while the
  // screen is busy. A second entry in logins would mean that one of them got through.
  void twoQuickReturnsStartOneAttempt() {
    fill(QStringLiteral("demo-b"), QStringLiteral("anvik"), QStringLiteral("pw"), QStringLiteral("123456"));
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    QTest::mouseClick(m_screen->findChild<PrimaryButton*>(QStringLiteral("signin-submit")), Qt::LeftButton);
    QCOMPARE(m_backend->signIn.logins.size(), size_t(1));
    QVERIFY(m_screen->isBusy());
    QVERIFY(m_screen->findChild<PrimaryButton*>(QStringLiteral("signin-submit"))->isBusy());
  }

  void failedAttemptKeepsTheFormAndShowsTheError_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused") << 16 << 0 << "sign-in refused";
    // The message sent is only "too many attempts"; the screen adds the retry part from the 42
    // passed with the exception.
    QTest::newRow("rate limited") << 8 << int(varnet::activation::v1::ERROR_REASON_RATE_LIMITED)
                                  << "too many attempts (retry after 42 s)";
  }
  void failedAttemptKeepsTheFormAndShowsTheError() {
    QFETCH(int, code);
    QFETCH(int, reason);
    QFETCH(QString, expected);
    fill(QStringLiteral("demo-b"), QStringLiteral("anvik"), QStringLiteral("pw"), QStringLiteral("123456"));
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    const QString message =
        code == 16 ? QStringLiteral("sign-in refused") : QStringLiteral("too many attempts");
    // Both rows pass 42, yet the refused one expects no retry text, so a wait time alone must not
    // add it.
    m_backend->signIn.fail(
        ApiException(code, message, static_cast<varnet::activation::v1::ErrorReason>(reason), 42));
    QTRY_VERIFY(!m_screen->isBusy());
    QCOMPARE(errorLine(), expected);
    // The password and code stay in place too, so the operator can correct one field without
    // typing the rest again.
    QCOMPARE(edit("signin-password")->text(), QStringLiteral("pw"));
    QCOMPARE(edit("signin-totp")->text(), QStringLiteral("123456"));
    QVERIFY(!m_session->isSignedIn());
  }

  // What the operator typed comes back inside the service's sentence; a pasted 10,000-character
  // name must not push the form off the screen, while the service's own words stay whole.
  void theErrorLineCapsWhatItEchoesOfTheInput_data() {
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    const QString longName = QString(10000, QLatin1Char('x'));
    // The cap is 80 UTF-16 units followed by an ellipsis: 10,000 letters become 80 letters and
    // "…".
    const QString capped = QString(80, QLatin1Char('x')) + QStringLiteral("…");
    QTest::newRow("long operator echoed")
        << longName << "anvik" << QStringLiteral("unknown operator \"%1\"").arg(longName)
        << QStringLiteral("unknown operator \"%1\"").arg(capped);
    // One arg() call fills both %1 places, so the 300-letter name is echoed twice and each copy
    // must be cut to 80.
    QTest::newRow("long user echoed twice")
        << "demo-b" << QString(300, QLatin1Char('u'))
        << QStringLiteral("no user %1 (%1)").arg(QString(300, QLatin1Char('u')))
        << QStringLiteral("no user %1 (%1)").arg(QString(80, QLatin1Char('u')) + QStringLiteral("…"));
    QTest::newRow("exactly 80 stays whole") << QString(80, QLatin1Char('o')) << "anvik"
                                            << QStringLiteral("unknown operator %1").arg(QString(80, 'o'))
                                            << QStringLiteral("unknown operator %1").arg(QString(80, 'o'));
    // 32 characters repeated 20 times make 640, far over the cap, but none of it echoes the input,
    // so nothing is cut.
    const QString ownWords = QStringLiteral("the service's own long sentence ").repeated(20);
    QTest::newRow("the service's own text stays whole") << longName << "anvik" << ownWords << ownWords;
    // A cut never splits a character made of two UTF-16 units.
    const QString wide = QString(79, QLatin1Char('w')) + QString::fromUtf8("😀").repeated(10);
    QTest::newRow("cut before a surrogate pair")
        << wide << "anvik" << QStringLiteral("unknown operator %1").arg(wide)
        << QStringLiteral("unknown operator %1").arg(QString(79, QLatin1Char('w')) + QStringLiteral("…"));
  }
  void theErrorLineCapsWhatItEchoesOfTheInput() {
    QFETCH(QString, operatorId);
    QFETCH(QString, user);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The operator is left empty here so that the paste below is all the field holds.
    fill(QString(), user, QStringLiteral("pw"), QStringLiteral("123456"));
    // Pasted, as a long name arrives.
    QGuiApplication::clipboard()->setText(operatorId);
    edit("signin-operator")->setFocus();
    QTest::keyClick(edit("signin-operator"), Qt::Key_V, Qt::ControlModifier);
    // Proves the field took the whole text. A shortened name in the field would no longer match
    // the one echoed in the message, and the row would test something else.
    QCOMPARE(edit("signin-operator")->text(), operatorId);
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    QCOMPARE(m_backend->signIn.logins.size(), size_t(1));
    // The cap is for display only: the request carries the full name.
    QCOMPARE(m_backend->signIn.logins.back().operatorId, operatorId);
    m_backend->signIn.fail(ApiException(16, message));
    QTRY_VERIFY(!m_screen->isBusy());
    QCOMPARE(errorLine(), shown);
    // The form keeps what was typed, whole.
    QCOMPARE(edit("signin-operator")->text(), operatorId);
  }

  // An exception that is not an ApiException has no text meant for the operator, so "socket
  // exploded" must not appear on the error line.
  void failureOutsideTheServiceGetsTheGenericText() {
    fill(QStringLiteral("demo-b"), QStringLiteral("anvik"), QStringLiteral("pw"), QStringLiteral("123456"));
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    m_backend->signIn.fail(std::runtime_error("socket exploded"));
    QTRY_VERIFY(!m_screen->isBusy());
    QCOMPARE(errorLine(), QStringLiteral("Sign-in failed. Check the connection and try again."));
  }

  void forcedSignOutMessageShowsUntilTheNextAttemptFails() {
    m_session->signIn(signedInAs(QStringLiteral("agent")));
    m_session->signOut(QStringLiteral("Your session ended. Sign in again."));
    // The screen is opened again after the sign-out, so it has to pick up a message the session
    // already holds.
    openScreen();
    QCOMPARE(errorLine(), QStringLiteral("Your session ended. Sign in again."));
    fill(QStringLiteral("demo-b"), QStringLiteral("anvik"), QStringLiteral("pw"), QStringLiteral("123456"));
    QTest::keyClick(edit("signin-totp"), Qt::Key_Return);
    m_backend->signIn.fail(ApiException(16, QStringLiteral("bad code")));
    QTRY_VERIFY(!m_screen->isBusy());
    // The failure's own text replaces the sign-out message rather than joining it.
    QCOMPARE(errorLine(), QStringLiteral("bad code"));
  }

  void demoPanelBringsItsBannerAndIdentitiesAndFillsTheForm() {
    // Checks the screen from init() first, which has no demo panel: no banner and no operator
    // filled in. The later checks then show what the panel changes.
    QVERIFY(!m_screen->findChild<QWidget*>(QStringLiteral("stand-in-banner")));
    QCOMPARE(edit("signin-operator")->text(), QString());
    StandInDemoPanel demo;
    openScreen(&demo);
    QVERIFY(m_screen->findChild<QWidget*>(QStringLiteral("stand-in-banner"))->isVisible());
    QVERIFY(m_screen->findChild<QWidget*>(QStringLiteral("stand-in-identities")));
    // The sign-in screen takes only the banner and the identities; the controls must not turn up
    // here.
    QVERIFY(!m_screen->findChild<QWidget*>(QStringLiteral("stand-in-controls")));
    QCOMPARE(edit("signin-operator")->text(), QStringLiteral("demo-b"));
    QCOMPARE(edit("signin-user")->text(), QStringLiteral("anvik"));
  }

  void columnStaysPutWhenTheScrollBarComesAndGoes() {
    // Both lambdas look their widget up on each call, because openScreen() replaces the screen
    // between measurements. The position is mapped to the screen, so a shift in any parent shows
    // as well.
    auto columnLeft = [this] {
      // Layouts settle in posted requests; run those first.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      return m_screen->findChild<QWidget*>(QStringLiteral("page-body-column"))
          ->mapTo(m_screen.get(), QPoint(0, 0))
          .x();
    };
    auto bar = [this] { return m_screen->findChild<QScrollArea*>()->verticalScrollBar(); };
    // The width is 900 throughout and only the height changes, so a move of the column can come
    // only from the scroll bar. This tall screen, with no bar, gives the reference position.
    openScreen(nullptr, QSize(900, 1400));
    QVERIFY(!bar()->isVisible());
    const int left = columnLeft();

    // Opened short, with the bar from the start.
    openScreen(nullptr, QSize(900, 400));
    QVERIFY(bar()->isVisible());
    QTRY_COMPARE(columnLeft(), left);

    // The same screen now loses the bar and gets it back, which tests the change itself and not
    // just a fresh layout.
    m_screen->resize(900, 1400);
    QTRY_VERIFY(!bar()->isVisible());
    QTRY_COMPARE(columnLeft(), left);
    m_screen->resize(900, 400);
    QTRY_VERIFY(bar()->isVisible());
    QTRY_COMPARE(columnLeft(), left);
  }

  void successHandsTheStateToTheSession() {
    fill(QStringLiteral("demo-b"), QStringLiteral("borel"), QStringLiteral("pw"), QStringLiteral("123456"));
    QTest::mouseClick(m_screen->findChild<PrimaryButton*>(QStringLiteral("signin-submit")), Qt::LeftButton);
    // The scripted answer carries a full signed-in state; the session must end up with its subject
    // and with no message left to show.
    m_backend->signIn.succeed(signedInAs(QStringLiteral("approver"), QStringLiteral("borel")));
    QTRY_VERIFY(m_session->isSignedIn());
    QCOMPARE(m_session->state()->subject, QStringLiteral("borel"));
    QVERIFY(!m_session->message());
  }
};

// The widgets need the QApplication this main() creates. The moc include comes after the class,
// whose slots it lists for the test runner.
QTEST_MAIN(SignInScreenTest)
#include "sign_in_screen_test.moc"
