// owner_tab_shots: renders one tab of the owner's console on the demo backend, signed in as an
// owner, to a PNG file, in the light or dark palette, at a given size. For looking at the tabs
// on their own.
//
//   owner_tab_shots --out FILE --tab NAME [--dark] [--size WxH] [--user NAME] [--press KEY]
//   NAME: reconciliation, credentials, release, gateway, actions
#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "core/auth_api.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/toast_host.h"
#include "ui/frame/app_context.h"
#include "ui/screens/owner/owner_tabs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."),
                               QStringLiteral("file"));
  const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The tab to show."),
                               QStringLiteral("name"));
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark palette."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("1100x760"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Sign in as this demo owner."),
                                QStringLiteral("name"), QStringLiteral("cadmo"));
  const QCommandLineOption press(QStringLiteral("press"),
                                 QStringLiteral("Press the button with this key once the tab shows."),
                                 QStringLiteral("key"));
  parser.addOptions({out, tab, dark, size, user, press});
  parser.addHelpOption();
  parser.process(application);

  const QHash<QString, QWidget* (*)(const AppContext&)> factories{
      {QStringLiteral("reconciliation"), makeReconciliationTab},
      {QStringLiteral("credentials"), makeCredentialsTab},
      {QStringLiteral("release"), makeReleaseTab},
      {QStringLiteral("gateway"), makeGatewayTab},
      {QStringLiteral("actions"), makeActionsTab},
  };
  const auto factory = factories.value(parser.value(tab));
  if (!factory) parser.showHelp(2);

  QApplication::setPalette(parser.isSet(dark) ? AppPalette::dark() : AppPalette::light());
  Session session;
  ServiceMode mode;
  ShellNavigation navigation(&session);
  FakeBackend backend(FakeBackend::Options{.session = &session, .latency = std::chrono::milliseconds(0)});
  session.setAuth(backend.auth());
  ToastHost host;
  const QStringList wh = parser.value(size).split(QLatin1Char('x'));
  host.resize(wh.value(0).toInt(), wh.value(1).toInt());

  auto signInAndShoot = [&]() -> QCoro::Task<> {
    // A named request: temporaries inside a co_await expression are not safe with this compiler.
    LoginRequest request{.operatorId = QStringLiteral("demo-a"),
                         .user = parser.value(user),
                         .password = QStringLiteral("demo"),
                         .totp = QStringLiteral("123456")};
    SessionState state = co_await backend.auth()->login(std::move(request));
    session.signIn(std::move(state));
    host.setContent(factory(AppContext{
        .session = &session, .serviceMode = &mode, .backend = &backend, .navigation = &navigation}));
    host.show();
    QTimer::singleShot(200, &host, [&] {
      if (parser.isSet(press))
        if (auto* button = host.findChild<QAbstractButton*>(parser.value(press))) button->click();
    });
    QTimer::singleShot(700, &host, [&] {
      host.grab().save(parser.value(out));
      QCoreApplication::exit(0);
    });
  };
  signInAndShoot();
  return QApplication::exec();
}
