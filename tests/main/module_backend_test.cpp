#include <memory>
#include <utility>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include "api/live_backend_module.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "main/app_main.h"
#include "main/app_runtime.h"
#include "main/module_backend.h"
#include "support/scripted_backend.h"
#include "ui/controls/primary_button.h"
#include "ui/screens/signin/sign_in_screen.h"
#include "update/module_file.h"

namespace {

bool liveModuleMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libAppLive.so\n");
}

// The activation side of the module's backend in these tests: its watch is the test's to drive.
class WatchedActivation final : public UnscriptedActivation {
 public:
  QPointer<DeviceWatch> lastWatch;
  qint64 lastFrom = -1;

  std::unique_ptr<DeviceWatch> watchDevices(qint64 fromSeq) override {
    auto watch = std::make_unique<DeviceWatch>();
    lastWatch = watch.get();
    lastFrom = fromSeq;
    return watch;
  }
};

// What the module's factory makes in these tests, in place of the live backend.
class ModuleSideBackend final : public Backend {
 public:
  ScriptedSignIn signIn;
  WatchedActivation watched;
  UnscriptedAssurance unscriptedAssurance;

  ActivationApi* activation() override { return &watched; }
  AssuranceApi* assurance() override { return &unscriptedAssurance; }
  AuthApi* auth() override { return &signIn; }
  bool isLive() const override { return true; }
};

ModuleSideBackend* g_made = nullptr;
int g_abiAsked = 0;

Backend* makeModuleSide(int abi, Session*, const QByteArray&) {
  g_abiAsked = abi;
  g_made = new ModuleSideBackend();
  return g_made;
}

Backend* refuseEveryAbi(int abi, Session*, const QByteArray&) {
  g_abiAsked = abi;
  return nullptr;
}

ModuleFile::Opened openedWith(LiveBackendModule::Create create) {
  return ModuleFile::Opened{.path = QStringLiteral("/test/libAppLive.so"),
                            .handle = nullptr,
                            .entry = reinterpret_cast<void*>(create),
                            .problem = {}};
}

ModuleFile::Opened openModule(const QString& path) {
  return ModuleFile::open(path, LiveBackendModule::kCreateSymbol, QStringLiteral("the live service module"));
}

}  // namespace

class ModuleBackendTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ServiceMode> m_mode;
  std::unique_ptr<ShellNavigation> m_navigation;
  std::unique_ptr<ModuleBackend> m_backend;
  std::unique_ptr<SignInScreen> m_screen;
  QTemporaryDir m_dir;

  // The stand-in as the program makes it, with the session signing in through it.
  void makeBackend(ModuleBackend::Opener opener) {
    m_backend = std::make_unique<ModuleBackend>(m_session.get(), QByteArray("pem"), std::move(opener));
    m_session->setAuth(m_backend->auth());
  }
  void openSignIn() {
    m_screen = std::make_unique<SignInScreen>(AppContext{.session = m_session.get(),
                                                         .serviceMode = m_mode.get(),
                                                         .backend = m_backend.get(),
                                                         .navigation = m_navigation.get()});
    m_screen->resize(400, 600);
    m_screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
  }
  PrimaryButton* submit() { return m_screen->findChild<PrimaryButton*>(QStringLiteral("signin-submit")); }
  QString errorLine() { return m_screen->findChild<QLabel*>(QStringLiteral("signin-error"))->text(); }
  void signInByHand() {
    for (auto [key, text] : {std::pair{"signin-operator", "demo-b"}, std::pair{"signin-user", "anvik"},
                             std::pair{"signin-password", "secret"}, std::pair{"signin-totp", "123456"}}) {
      auto* edit = m_screen->findChild<QLineEdit*>(QLatin1String(key));
      QVERIFY(edit);
      edit->clear();
      QTest::keyClicks(edit, QLatin1String(text));
    }
    QTest::mouseClick(submit(), Qt::LeftButton);
  }

 private slots:
  void init() {
    g_made = nullptr;
    g_abiAsked = 0;
    m_session = std::make_unique<Session>();
    m_mode = std::make_unique<ServiceMode>();
    m_navigation = std::make_unique<ShellNavigation>(m_session.get());
  }
  void cleanup() {
    m_screen.reset();
    // The stand-in owns what the factory made.
    m_backend.reset();
    g_made = nullptr;
  }

  // A sign-in pressed while the module still opens waits for it, the console answering meanwhile,
  // and then goes to the module's backend, made for this interface's form.
  void aSignInMadeWhileTheModuleOpensWaitsAndThenGoesThroughIt() {
    auto gate = std::make_shared<QSemaphore>();
    makeBackend([gate] {
      gate->acquire();
      return openedWith(&makeModuleSide);
    });
    openSignIn();
    signInByHand();
    QVERIFY(m_screen->isBusy());
    // The pool thread holds the module's opening; the UI thread goes on turning.
    QTest::qWait(50);
    QVERIFY(!m_backend->isSettled());
    QVERIFY(!g_made);
    QVERIFY(m_screen->isBusy());
    gate->release();
    QTRY_VERIFY(g_made && g_made->signIn.logins.size() == 1);
    QCOMPARE(g_abiAsked, LiveBackendModule::kAbi);
    QCOMPARE(g_made->signIn.logins.front().user, QStringLiteral("anvik"));
    QCOMPARE(m_backend->loaded(), g_made);
    g_made->signIn.succeed(signedInAs(QStringLiteral("operator")));
    QTRY_VERIFY(m_session->isSignedIn());
    // Once open, a call goes on without waiting for anything.
    m_backend->start();
    QCOMPARE(m_backend->loaded(), g_made);
  }

  // A module that cannot be opened is logged once; every call then fails at once with the reason,
  // the sign-in screen shows it, and the console stays usable (the form can be sent again).
  void aModuleThatCannotBeOpenedFailsEveryCallWithTheReason_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << 0
                             << QStringLiteral(
                                    "/nonexistent/libAppLive.so could not be loaded (no such file)");
    QTest::newRow("not a library") << 1 << QStringLiteral("could not be loaded (not a library)");
    QTest::newRow("another version") << 2
                                     << QStringLiteral(
                                            "/test/libAppLive.so belongs to another version of the program");
  }
  void aModuleThatCannotBeOpenedFailsEveryCallWithTheReason() {
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const QString text = m_dir.filePath(QStringLiteral("libAppLive.so"));
    if (kind == 1) {
      QFile file(text);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not an ELF image, though named like one\n");
    }
    makeBackend([kind, text]() -> ModuleFile::Opened {
      if (kind == 0) return openModule(QStringLiteral("/nonexistent/libAppLive.so"));
      if (kind == 1) return openModule(text);
      return openedWith(&refuseEveryAbi);
    });
    openSignIn();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Orvel cannot reach the service: .*") +
                                            QRegularExpression::escape(reason)));
    signInByHand();
    QTRY_VERIFY(!m_screen->isBusy());
    QVERIFY2(errorLine().startsWith(QStringLiteral("The console cannot reach the service: ")),
             qPrintable(errorLine()));
    QVERIFY2(errorLine().contains(reason), qPrintable(errorLine()));
    QVERIFY(!m_session->isSignedIn());
    QVERIFY(m_backend->isSettled());
    QVERIFY(!m_backend->loaded());

    // Sent again, the form gets the same answer, and so does any other call; nothing is logged again.
    signInByHand();
    QTRY_VERIFY(!m_screen->isBusy());
    QVERIFY(errorLine().contains(reason));
    bool refused = false;
    [](ModuleBackend* backend, bool* refused, QString reason) -> QCoro::Task<> {
      try {
        co_await backend->assurance()->getRelease();
      } catch (const ApiException& failure) {
        *refused = failure.code() == ApiException::kUnavailable && failure.message().contains(reason);
      }
    }(m_backend.get(), &refused, reason);
    QTRY_VERIFY(refused);
    std::unique_ptr<DeviceWatch> watch = m_backend->activation()->watchDevices(7);
    QStringList failures;
    connect(watch.get(), &DeviceWatch::failed, this,
            [&failures](const ApiException& failure) { failures << failure.message(); });
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(failures.front().contains(reason));
    QVERIFY(!g_made);
  }

  // A watch asked for while the module opens opens the module's own watch once it is there and
  // hands on what it reports, in order, with each event's count; cancelling it cancels that watch.
  void aWatchOpenedBeforeTheModuleHandsOnTheModulesWatch() {
    auto gate = std::make_shared<QSemaphore>();
    makeBackend([gate] {
      gate->acquire();
      return openedWith(&makeModuleSide);
    });
    std::unique_ptr<DeviceWatch> watch = m_backend->activation()->watchDevices(41);
    QStringList seen;
    connect(watch.get(), &DeviceWatch::opened, this, [&seen] { seen << QStringLiteral("opened"); });
    connect(watch.get(), &DeviceWatch::received, this,
            [&seen](const DeviceWatch::DeviceEvent& event, qint64 count) {
              seen << QStringLiteral("%1 x%2").arg(QString::fromStdString(event.device().id())).arg(count);
            });
    connect(watch.get(), &DeviceWatch::completed, this, [&seen] { seen << QStringLiteral("completed"); });
    gate->release();
    QTRY_VERIFY(g_made && g_made->watched.lastWatch);
    QCOMPARE(g_made->watched.lastFrom, 41);
    DeviceWatch* inner = g_made->watched.lastWatch;
    inner->confirm();
    for (const char* id : {"d-1", "d-2"}) {
      DeviceWatch::DeviceEvent event;
      event.mutable_device()->set_id(id);
      std::vector<DeviceWatch::Item> items;
      items.emplace_back(DeviceWatch::Event(event, id[2] == '1' ? 1 : 3));
      inner->handOver(std::move(items));
    }
    QTRY_COMPARE(seen, (QStringList{"opened", "d-1 x1", "d-2 x3"}));
    watch->cancel();
    QVERIFY(!g_made->watched.lastWatch || g_made->watched.lastWatch->isCancelled());
    // Once the module is open, a watch is the module's own.
    std::unique_ptr<DeviceWatch> direct = m_backend->activation()->watchDevices(5);
    QCOMPARE(direct.get(), g_made->watched.lastWatch.data());
    QCOMPARE(seen.size(), 3);
  }

  // The program's own start: the live module beside the library is not mapped before the first
  // frame and is opened after it. (First of the tests that open the real module: once open, it
  // stays.)
  void theProgramOpensTheLiveModuleAfterTheFirstFrame() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot reach the service")));
    QVERIFY(!liveModuleMapped());
    QWidget* view = appMain();
    view->resize(600, 500);
    QVERIFY(!liveModuleMapped());
    view->show();
    QTRY_VERIFY(liveModuleMapped());
    QVERIFY(view->findChild<SignInScreen*>());
    QTest::qWait(100);
    delete view;
  }

  // The backend the runtime makes is the stand-in; what the backend leaves until the first frame
  // opens the real module, whose factory makes the live backend bound to this process's session
  // and message classes.
  void theRuntimesBackendIsTheRealModulesOnceItsStartRuns() {
    AppRuntime runtime;
    Session* session = runtime.createSession();
    auto* stand = dynamic_cast<ModuleBackend*>(runtime.createBackend(QByteArray("pem")));
    QVERIFY(stand);
    QCOMPARE(session->auth(), stand->auth());
    QTest::qWait(20);
    QVERIFY(!stand->isSettled());
    runtime.finishBackendStart();
    QTRY_VERIFY(stand->isSettled());
    QVERIFY2(stand->loaded(), qPrintable(stand->problem()));
    QVERIFY(stand->loaded() != stand);
    QVERIFY(stand->loaded()->isLive());
    // The session kept the forwarding client; whoever asks now gets the module's own.
    QVERIFY(stand->loaded()->auth() != session->auth());
    QCOMPARE(stand->auth(), stand->loaded()->auth());
    QCOMPARE(stand->activation(), stand->loaded()->activation());
    QCOMPARE(stand->assurance(), stand->loaded()->assurance());

    // A refusal the module's code throws is caught as the console's own: the authority holds no
    // certificate, so the sign-in is refused before any connection.
    QString refusal;
    [](Session* session, QString* refusal) -> QCoro::Task<> {
      try {
        co_await session->auth()->login(LoginRequest{.operatorId = QStringLiteral("demo-b"),
                                                     .user = QStringLiteral("anvik"),
                                                     .password = QStringLiteral("secret"),
                                                     .totp = QStringLiteral("123456")});
        *refusal = QStringLiteral("signed in");
      } catch (const ApiException& failure) {
        *refusal = failure.message();
      } catch (...) {
        *refusal = QStringLiteral("not an ApiException");
      }
    }(session, &refusal);
    QTRY_VERIFY(!refusal.isEmpty());
    QCOMPARE(refusal,
             QStringLiteral("The sign-in service is not reachable. Check the connection and try again."));
  }
};

QTEST_MAIN(ModuleBackendTest)
#include "module_backend_test.moc"
