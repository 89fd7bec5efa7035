#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include "core/session.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "support/scripted_backend.h"
#include "ui/controls/toast_host.h"
#include "ui/update/update_host.h"
#include "ui/update/update_stage.h"
#include "update/server_signals.h"
#include "update/test_identity.h"
#include "update/update_module.h"
#include "update/wait_for.h"

// The root with the program's updater installed: the layer outside the toasts, the menu's update
// items, and a blocking screen that keeps the sign-in form out of reach.
class VarnetAppUpdateTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The stage comes first because install() takes the updater from it; the root is left to each
    // test, which chooses whether an updater exists.
    m_stage = std::make_unique<UpdateStage>();
    m_session = std::make_unique<Session>();
    m_backend = std::make_unique<ScriptedBackend>();
    m_session->setAuth(&m_backend->signIn);
  }

  // Taken down from the user to the used: the root shows the updater's state, and the updater was
  // made by the stage. The session and the backend stay until the next init(), when no root points
  // to them.
  void cleanup() {
    m_app.reset();
    m_updater.reset();
    m_stage.reset();
  }

  void layerWrapsTheToastHost() {
    install();
    auto* host = m_app->findChild<UpdateHost*>();
    QVERIFY(host);
    QCOMPARE(host->parentWidget(), m_app.get());
    QVERIFY(qobject_cast<ToastHost*>(host->content()));
    // Nothing to show yet: the card and the blocking screen are not made before they are needed.
    QVERIFY(!host->findChild<QWidget*>(QStringLiteral("update-card")));
    QVERIFY(!host->findChild<QWidget*>(QStringLiteral("update-required")));
    // The release has to be on offer before the menu item is triggered, since that starts the
    // look.
    m_stage->serveRelease();
    m_app->menuBar()->findChild<QAction*>(QStringLiteral("menu-check-updates"))->trigger();
    QTRY_VERIFY(cardShown());
    // The card is a direct child of the update host, beside the toast host and not inside it.
    QCOMPARE(host->findChild<QWidget*>(QStringLiteral("update-card"))->parentWidget(), host);
  }

  void menuHasTheUpdateItemsAfterAboutBeforeAndAfterSignIn() {
    install();
    QCOMPARE(appMenuNames(),
             (QStringList{"menu-about", "|", "menu-update-version", "menu-check-updates", "|", "quit"}));
    // Signing in rebuilds the menu bar's contents, so the check item is looked up again after this
    // and not kept from before.
    m_session->signIn(signedInAs(QStringLiteral("agent")));
    QCOMPARE(appMenuNames(),
             (QStringList{"menu-about", "|", "menu-update-version", "menu-check-updates", "|", "quit"}));
    auto* check = m_app->menuBar()->findChild<QAction*>(QStringLiteral("menu-check-updates"));
    m_stage->serveRelease();
    check->trigger();
    QTRY_VERIFY(cardShown());
    // One request in all: neither building the root nor signing in looked for updates by itself,
    // only the menu item did.
    QCOMPARE(m_stage->manifestRequests(), 1);
  }

  // Nothing is registered here, so the root has no updater to find and must build the plain menu
  // and no update widgets.
  void withoutAnUpdaterNoItemsNoGroupNoLayer() {
    makeApp();
    QCOMPARE(appMenuNames(), (QStringList{"menu-about", "|", "quit"}));
    QVERIFY(!m_app->findChild<QWidget*>(QStringLiteral("update-card")));
    QVERIFY(!m_app->findChild<QWidget*>(QStringLiteral("update-required")));
  }

  void blockingScreenKeepsTheSignInFormOutOfReach() {
    install();
    auto* operatorField = m_app->findChild<QLineEdit*>(QStringLiteral("signin-operator"));
    operatorField->setFocus();
    // The field must really hold the focus first, or the later check that it lost it would prove
    // nothing.
    QTRY_VERIFY(operatorField->hasFocus());
    // A complete form: without the blocking screen a click would sign in.
    for (const auto& [key, text] : {std::pair{"signin-operator", "demo-b"}, std::pair{"signin-user", "anvik"},
                                    std::pair{"signin-password", "pw"}, std::pair{"signin-totp", "123456"}})
      m_app->findChild<QLineEdit*>(QLatin1String(key))->setText(QLatin1String(text));

    UpdateStage::Release elsewhere;
    // The manifest lists a release for another application id only, so the look ends with nothing
    // to install and the block rests on the server's signal alone.
    elsewhere.appId = QStringLiteral("someone-else");
    m_stage->serveRelease(elsewhere);
    // Status 9 is FAILED_PRECONDITION in gRPC, and grpc-message is percent-encoded: %3A is a colon
    // and %20 a space, so the text reads "app-update-required: Withdrawn."
    m_updater->noteSignals(ServerSignals::fromMetadata(
        {{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20Withdrawn."}}));
    // The signal also starts a look at the manifest; Idle means that it has ended, and the screen
    // must still be there afterwards.
    QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);
    QVERIFY(m_app->findChild<QWidget*>(QStringLiteral("update-required"))->isVisible());
    QVERIFY(!operatorField->hasFocus());

    // These keys are addressed to the field itself, not to the focused widget, so the text stays
    // "demo-b" only if the field refuses input as well.
    QTest::keyClicks(operatorField, QStringLiteral("xyz"));
    QTest::keyClick(operatorField, Qt::Key_Return);
    QCOMPARE(operatorField->text(), QStringLiteral("demo-b"));
    QTest::mouseClick(m_app->findChild<QWidget*>(QStringLiteral("signin-submit")), Qt::LeftButton);
    // Return goes to whatever holds the focus now, which must not pass it on to the form's submit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(m_backend->signIn.logins.empty());

    // The menu bar stays in use: the operator can look again.
    QVERIFY(m_app->menuBar()->isEnabled());
    m_app->menuBar()->findChild<QAction*>(QStringLiteral("menu-check-updates"))->trigger();
    // The first request came from the server's signal, the second from this menu item.
    QTRY_COMPARE(m_stage->manifestRequests(), 2);
  }

  // The start loads the update module; one that is missing or cannot be loaded leaves the console as
  // it was (the form signs in) and says why at the first check the operator asks for, on the card.
  void anUpdateModuleThatCannotLoadLeavesAWorkingConsole_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a library") << QByteArray(
                                          "\x7f"
                                          "ELF",
                                          4) +
                                          QByteArray(60, '\0');
  }

  void anUpdateModuleThatCannotLoadLeavesAWorkingConsole() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString module = dir.filePath(QLatin1String(UpdateModule::kFileName));
    if (!content.isEmpty()) {
      QFile file(module);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    m_updater = std::make_unique<Updater>(testIdentity(), [module] { return UpdateModule::open(module); });
    m_updater->registerInstance();
    makeApp();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Updates are unavailable: ")));
    QCoro::waitFor(m_updater->start());
    QVERIFY(m_updater->unavailable());
    QVERIFY(m_updater->unavailable()->contains(module));
    // Quiet at the start, like a failed launch check.
    QVERIFY(!cardShown());

    m_app->menuBar()->findChild<QAction*>(QStringLiteral("menu-check-updates"))->trigger();
    QTRY_VERIFY(cardShown());
    auto* error = m_app->findChild<QLabel*>(QStringLiteral("update-error"));
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->text(), *m_updater->unavailable());
    QVERIFY(!m_app->findChild<QWidget*>(QStringLiteral("update-required")));

    for (const auto& [key, text] : {std::pair{"signin-operator", "demo-b"}, std::pair{"signin-user", "anvik"},
                                    std::pair{"signin-password", "pw"}, std::pair{"signin-totp", "123456"}})
      m_app->findChild<QLineEdit*>(QLatin1String(key))->setText(QLatin1String(text));
    QTest::mouseClick(m_app->findChild<QWidget*>(QStringLiteral("signin-submit")), Qt::LeftButton);
    QTRY_COMPARE(m_backend->signIn.logins.size(), std::size_t(1));
  }

  // The module opens on a pool thread: the console takes input meanwhile, and the server signals
  // that came while it opened reach the engine made from it.
  void theConsoleAnswersWhileTheModuleOpensAndItsEngineGetsTheHeldSignals() {
    auto opening = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    QThread* ui = QThread::currentThread();
    m_updater = std::make_unique<Updater>(testIdentity(), [opening, proceed, ui] {
      // Waiting here on the UI thread would stop the test; the start then fails instead.
      if (QThread::currentThread() == ui)
        return UpdateModule::Opened{.problem = QStringLiteral("on the UI thread")};
      opening->release();
      proceed->acquire();
      return UpdateModule::openFromFixedPath();
    });
    m_updater->registerInstance();
    makeApp();
    m_updater->start();
    QVERIFY2(!m_updater->unavailable(), qPrintable(m_updater->unavailable().value_or(QString())));
    QTRY_COMPARE(opening->available(), 1);

    // A key press goes through the event loop while the module is still opening.
    auto* field = m_app->findChild<QLineEdit*>(QStringLiteral("signin-operator"));
    field->setFocus();
    QCoreApplication::postEvent(
        field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
    QTRY_COMPARE(field->text(), QStringLiteral("q"));
    const ServerSignals refusal = ServerSignals::fromMetadata(
        {{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20Please%20update"}});
    m_updater->noteSignals(refusal);
    QVERIFY(!m_updater->loaded());
    QCOMPARE(m_updater->decision().need, UpdateNeed::None);

    proceed->release();
    QTRY_VERIFY(m_updater->loaded());
    QCOMPARE(m_updater->decision().need, UpdateNeed::Mandatory);
    QCOMPARE(m_updater->decision().message, QStringLiteral("Please update"));
    QVERIFY(!m_updater->unavailable());
  }

  // A check asked for while the module is opening is answered once it is open: here with why
  // updates are unavailable, on the card.
  void aCheckAskedWhileTheModuleOpensIsAnswered() {
    auto opening = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    m_updater = std::make_unique<Updater>(testIdentity(), [opening, proceed] {
      opening->release();
      proceed->acquire();
      return UpdateModule::open(QStringLiteral("/nonexistent/libAppUpdate.so"));
    });
    m_updater->registerInstance();
    makeApp();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Updates are unavailable: ")));
    m_updater->start();
    QTRY_COMPARE(opening->available(), 1);
    m_app->menuBar()->findChild<QAction*>(QStringLiteral("menu-check-updates"))->trigger();
    QVERIFY(!cardShown());
    proceed->release();
    QTRY_VERIFY(cardShown());
    QCOMPARE(m_app->findChild<QLabel*>(QStringLiteral("update-error"))->text(), *m_updater->unavailable());
  }

 private:
  void install() {
    // The root's options have no place for an updater; registering it is the only link, so it must
    // come before makeApp().
    m_updater = m_stage->make();
    m_updater->registerInstance();
    makeApp();
  }

  void makeApp() {
    m_app = std::make_unique<VarnetApp>(
        VarnetApp::Options{.session = m_session.get(), .backend = m_backend.get(), .pages = homePages()});
    m_app->resize(900, 700);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
  }

  bool cardShown() const {
    // The card may not exist yet, or exist hidden; both count as not shown, so the tests can poll
    // this from the start.
    const QWidget* card = m_app->findChild<QWidget*>(QStringLiteral("update-card"));
    return card && card->isVisible();
  }

  // The application menu's items by name, "|" for a separator, "quit" for the quit item.
  QStringList appMenuNames() {
    auto* menu = m_app->menuBar()->findChild<QMenu*>(QStringLiteral("menu-app"));
    QStringList names;
    for (QAction* action : menu->actions()) {
      // Separators are sorted out first and the quit item is known by its role, so neither needs
      // an object name.
      if (action->isSeparator())
        names << QStringLiteral("|");
      else if (action->menuRole() == QAction::QuitRole)
        names << QStringLiteral("quit");
      else
        names << action->objectName();
    }
    return names;
  }

  // Destruction runs from the bottom up, so the root goes first and the stage last, as in
  // cleanup().
  std::unique_ptr<UpdateStage> m_stage;
  std::unique_ptr<Updater> m_updater;
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ScriptedBackend> m_backend;
  std::unique_ptr<VarnetApp> m_app;
};

QTEST_MAIN(VarnetAppUpdateTest)
#include "varnet_app_update_test.moc"
