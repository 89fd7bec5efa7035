// app_shots: renders the console's root on the demo backend to PNG files, signed out or signed in
// as a demo user, in the light or dark palette, at a given size. For looking at the screens.
//
//   app_shots --out FILE [--dark] [--size WxH] [--user NAME] [--operator ID] [--go KEY] [--frozen]
//             [--search TEXT]
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTimer>

#include "core/auth_api.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "main/app_theme.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "ui/controls/app_palette.h"
#include "ui/demo/fake_demo_panel.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."),
                               QStringLiteral("file"));
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark palette."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("1100x760"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Sign in as this demo user."),
                                QStringLiteral("name"));
  const QCommandLineOption op(QStringLiteral("operator"), QStringLiteral("Operator to sign in to."),
                              QStringLiteral("id"), QStringLiteral("demo-b"));
  const QCommandLineOption go(QStringLiteral("go"),
                              QStringLiteral("Destination key (devices, settings, ...)."),
                              QStringLiteral("key"));
  const QCommandLineOption frozen(QStringLiteral("frozen"), QStringLiteral("Show the service as frozen."));
  const QCommandLineOption search(QStringLiteral("search"),
                                  QStringLiteral("Type this into the devices search field."),
                                  QStringLiteral("text"));
  parser.addOptions({out, dark, size, user, op, go, frozen, search});
  parser.addHelpOption();
  parser.process(application);

  QApplication::setPalette(parser.isSet(dark) ? AppPalette::dark() : AppPalette::light());
  AppTheme::install();
  Session session;
  FakeBackend backend(FakeBackend::Options{.session = &session, .latency = std::chrono::milliseconds(0)});
  session.setAuth(backend.auth());
  FakeDemoPanel demo(&backend);
  VarnetApp root(
      VarnetApp::Options{.session = &session, .backend = &backend, .demo = &demo, .pages = homePages()});
  const QStringList wh = parser.value(size).split(QLatin1Char('x'));
  root.resize(wh.value(0).toInt(), wh.value(1).toInt());
  root.show();

  auto signInAndShoot = [&]() -> QCoro::Task<> {
    if (parser.isSet(user)) {
      // A named request: temporaries inside a co_await expression are not safe with this compiler.
      LoginRequest request{.operatorId = parser.value(op),
                           .user = parser.value(user),
                           .password = QStringLiteral("demo"),
                           .totp = QStringLiteral("123456")};
      SessionState state = co_await backend.auth()->login(std::move(request));
      session.signIn(std::move(state));
      root.context().navigation->select(parser.value(go));
      if (parser.isSet(frozen)) root.serviceMode()->setFrozen(true);
    }
    QTimer::singleShot(200, &root, [&] {
      if (auto* field = root.findChild<QLineEdit*>(QStringLiteral("devices-search"));
          field && parser.isSet(search))
        field->insert(parser.value(search));
    });
    QTimer::singleShot(400, &root, [&] {
      root.grab().save(parser.value(out));
      QCoreApplication::exit(0);
    });
  };
  signInAndShoot();
  return QApplication::exec();
}
