// update_shots: renders the console's root on the demo backend with the update layer in a given
// state, to PNG, for looking at it. The updater is the tests' one: a loopback store with a key made
// for the run and stand-in tools, so nothing leaves the machine.
//
//   update_shots --out FILE --state offer|info|error|downloading|blocking|blocking-release
//                [--dark] [--size WxH] [--user NAME] [--loose] [--long]
#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QTimer>

#include "core/auth_api.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "main/app_theme.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "ui/controls/app_palette.h"
#include "ui/demo/fake_demo_panel.h"
#include "ui/update/update_stage.h"
#include "update/server_signals.h"

namespace {

// Polls up to 500 times at 10 ms, about five seconds, and then returns whether or not the
// condition holds, so a picture is still taken. The function is held by reference; callers await
// the call in the same expression, which keeps the temporary alive until the wait is over.
QCoro::Task<> waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."),
                               QStringLiteral("file"));
  const QCommandLineOption state(
      QStringLiteral("state"),
      QStringLiteral("offer, info, error, downloading, blocking or blocking-release."),
      QStringLiteral("name"), QStringLiteral("offer"));
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark palette."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("1100x760"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Sign in as this demo user first."),
                                QStringLiteral("name"));
  const QCommandLineOption loose(QStringLiteral("loose"),
                                 QStringLiteral("Run from outside an app bundle (a location problem)."));
  const QCommandLineOption longText(QStringLiteral("long"), QStringLiteral("Long notes and reason."));
  parser.addOptions({out, state, dark, size, user, loose, longText});
  parser.addHelpOption();
  parser.process(application);

  QApplication::setPalette(parser.isSet(dark) ? AppPalette::dark() : AppPalette::light());
  AppTheme::install();
  UpdateStage stage;
  std::unique_ptr<Updater> updater =
      stage.make(parser.isSet(loose) ? UpdateStage::Location::Loose : UpdateStage::Location::Bundle);
  updater->registerInstance();

  Session session;
  // With no latency the demo backend adds no artificial delay before the picture.
  FakeBackend backend(FakeBackend::Options{.session = &session, .latency = std::chrono::milliseconds(0)});
  session.setAuth(backend.auth());
  FakeDemoPanel demo(&backend);
  VarnetApp root(
      VarnetApp::Options{.session = &session, .backend = &backend, .demo = &demo, .pages = homePages()});
  // "1100x760" splits into 1100 and 760. A part that is missing or not a number reads as 0.
  const QStringList wh = parser.value(size).split(QLatin1Char('x'));
  root.resize(wh.value(0).toInt(), wh.value(1).toInt());
  root.show();

  int status = 0;
  // The coroutine reaches main's locals through the lambda's captures, so the lambda must outlive
  // it. It does, because main stays in exec() until the coroutine calls exit().
  auto shoot = [&]() -> QCoro::Task<> {
    if (parser.isSet(user)) {
      LoginRequest request{.operatorId = QStringLiteral("demo-b"),
                           .user = parser.value(user),
                           .password = QStringLiteral("demo"),
                           .totp = QStringLiteral("123456")};
      SessionState signedIn = co_await backend.auth()->login(std::move(request));
      session.signIn(std::move(signedIn));
    }
    UpdateStage::Release release;
    if (parser.isSet(longText))
      release.notes = QStringLiteral("A longer line of what changed in this release.\n").repeated(12);
    const QString name = parser.value(state);
    QByteArray reason = "This%20build%20has%20a%20fault%20that%20can%20lose%20pending%20activations.";
    // The added "%20" is an encoded space between the 25 copies, so the text stays valid
    // percent-encoding for the message header.
    if (parser.isSet(longText)) reason = (reason + "%20").repeated(25);
    const ServerSignals refusal = ServerSignals::fromMetadata(
        {{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20" + reason.toStdString()}});
    if (name == QLatin1String("info")) {
      // Under another program's id the check succeeds and finds nothing for this one, which is
      // what brings up the information card.
      release.appId = QStringLiteral("someone-else");
      stage.serveRelease(release);
      co_await updater->checkNow();
    } else if (name == QLatin1String("error")) {
      stage.serveManifestStatus(500);
      co_await updater->checkNow();
    } else if (name == QLatin1String("blocking")) {
      release.appId = QStringLiteral("someone-else");
      // Served before the refusal is noted, because the refusal starts a check at once and that
      // check should find this manifest.
      stage.serveRelease(release);
      updater->noteSignals(refusal);
      // noteSignals() does not wait for its check, so the picture has to wait until the updater is
      // idle again.
      co_await waitUntil([&] { return updater->phase() == UpdatePhase::Idle; });
    } else if (name == QLatin1String("blocking-release")) {
      stage.serveRelease(release);
      updater->noteSignals(refusal);
      co_await waitUntil([&] { return updater->phase() == UpdatePhase::Idle; });
    } else {
      // Handles "offer" and "downloading", and also any name that is not recognised, which
      // therefore gives the offer picture.
      stage.serveRelease(release);
      // A byte every 5 ms keeps the download going long enough to be caught part of the way
      // through.
      if (name == QLatin1String("downloading")) stage.dripArchive(std::chrono::milliseconds(5));
      co_await updater->checkNow();
      if (name == QLatin1String("downloading")) {
        // The card and the blocking screen both have an "update-now"; the card's is the one shown.
        for (auto* now : root.findChildren<QAbstractButton*>(QStringLiteral("update-now")))
          if (now->isVisible()) now->click();
        // Waits for a visible progress line with a 4 in it. Counting up from 0% that is first met
        // at 4%, so the picture shows a download that has begun.
        co_await waitUntil([&] {
          for (auto* line : root.findChildren<QLabel*>(QStringLiteral("update-progress")))
            if (line->isVisible() && line->text().contains(QLatin1String("4"))) return true;
          return false;
        });
      }
    }
    // Leaves the event loop time to handle outstanding layout and paint events before the window
    // is grabbed.
    co_await QCoro::sleepFor(std::chrono::milliseconds(150));
    // A file that cannot be written turns into exit code 1, so a calling script can notice it.
    if (!root.grab().save(parser.value(out))) status = 1;
    QApplication::exit(status);
  };
  // Started from the event loop, because QApplication::exit() has no effect before exec() is
  // running. By then the window has also been shown.
  QTimer::singleShot(50, &root, [&] { shoot(); });
  const int code = QApplication::exec();
  // The updater goes before the store it may still be talking to.
  updater.reset();
  return code;
}
