// A host program for the end-to-end update test: the shipped host's start (appMain in the main
// window), with the updater pointed at the test's store, key and tools, and the store's authority
// added to the default trust. Once the offer shows it saves a screenshot, presses "update-now" and
// lets the updater end the program. Exit codes: 0 the updater quit after its hand-off; 2 the
// installation failed (its error on standard output); 3 no "update-now" at all; 4 no offer or no
// end in time; 5 "update-now" hidden or disabled; 64 wrong arguments (also when started without
// any, as an update that reopens the old copy would start it).
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include "host/main_app_window.h"
#include "main/app_main.h"
#include "update/app_identity.h"
#include "update/manifest_updater.h"
#include "update/manifest_verifier.h"
#include "update/tool_paths.h"
#include "update/updater.h"

namespace {

struct HostOptions {
  QUrl manifestUrl;
  QString publicKey;
  QString authority;
  QString toolDir;
  QString updateDir;
  QString screenshot;
};

std::optional<HostOptions> parse(const QApplication& application) {
  QCommandLineParser parser;
  const QCommandLineOption manifest(QStringLiteral("manifest-url"), QStringLiteral("Manifest address."),
                                    QStringLiteral("url"));
  const QCommandLineOption key(QStringLiteral("public-key"), QStringLiteral("Key apps-1, base64."),
                               QStringLiteral("key"));
  const QCommandLineOption authority(
      QStringLiteral("authority"), QStringLiteral("PEM added to the default trust."), QStringLiteral("file"));
  const QCommandLineOption tools(QStringLiteral("tools"), QStringLiteral("Folder of the stand-in tools."),
                                 QStringLiteral("folder"));
  const QCommandLineOption updateDir(QStringLiteral("update-dir"), QStringLiteral("The update folder."),
                                     QStringLiteral("folder"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("PNG of the offer."),
                                      QStringLiteral("file"));
  parser.addOptions({manifest, key, authority, tools, updateDir, screenshot});
  if (!parser.parse(application.arguments())) return std::nullopt;
  for (const auto* option : {&manifest, &key, &authority, &tools, &updateDir, &screenshot}) {
    if (parser.value(*option).isEmpty()) return std::nullopt;
  }
  return HostOptions{.manifestUrl = QUrl(parser.value(manifest)),
                     .publicKey = parser.value(key),
                     .authority = parser.value(authority),
                     .toolDir = parser.value(tools),
                     .updateDir = parser.value(updateDir),
                     .screenshot = parser.value(screenshot)};
}

// Only the macOS tools are stand-ins; chmod and the helper's shell are the system's own.
ToolPaths toolsIn(const QString& dir) {
  const auto at = [&dir](const char* tool) { return dir + QLatin1Char('/') + QLatin1String(tool); };
  return ToolPaths{.ditto = at("ditto"),
                   .xattr = at("xattr"),
                   .plutil = at("plutil"),
                   .codesign = at("codesign"),
                   .chmod = QStringLiteral("/bin/chmod"),
                   .open = at("open"),
                   .sh = QStringLiteral("/bin/sh")};
}

void say(const QString& line) {
  QTextStream(stdout) << line << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Varnet"));
  QApplication::setApplicationName(QStringLiteral("Orvel"));
  QApplication::setQuitOnLastWindowClosed(true);
  const std::optional<HostOptions> host = parse(application);
  if (!host) {
    say(
        QStringLiteral("usage: update_test_host --manifest-url --public-key --authority --tools --update-dir "
                       "--screenshot"));
    return 64;
  }

  QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
  trust.addCaCertificates(QSslCertificate::fromPath(host->authority));
  QSslConfiguration::setDefaultConfiguration(trust);

  AppMainOptions options;
  options.installUpdater = [&host] {
    ManifestUpdater::Options settings = ManifestUpdater::defaults(AppIdentity::program());
    settings.manifestUrl = host->manifestUrl;
    settings.updateDir = host->updateDir;
    settings.verifier = ManifestVerifier({{QStringLiteral("apps-1"), host->publicKey}});
    settings.tools = toolsIn(host->toolDir);
    auto* updater = new Updater(std::make_unique<ManifestUpdater>(settings), qApp);
    updater->registerInstance();
    return updater;
  };
  MainAppWindow window(appMain(options));
  window.show();

  QPointer<Updater> updater = Updater::installed();
  if (!updater) {
    say(QStringLiteral("no updater"));
    return 4;
  }
  bool pressed = false;
  const auto follow = [&] {
    if (!updater) return;
    if (!pressed) {
      const UpdateDecision& decision = updater->decision();
      if (decision.need != UpdateNeed::Optional || !decision.release || updater->phase() != UpdatePhase::Idle)
        return;
      pressed = true;
      // The interface heard the same change first; its card shows once laid out, in a later turn of
      // the event loop. Wait for the button to be there to press, as a person would.
      auto* poll = new QTimer(&window);
      auto* waited = new QElapsedTimer;
      waited->start();
      QObject::connect(poll, &QTimer::timeout, &window, [&, poll, waited] {
        // The card and the blocking screen both have one; the card's is the one on show.
        const QList<QWidget*> buttons = window.findChildren<QWidget*>(QStringLiteral("update-now"));
        if (buttons.isEmpty()) {
          poll->stop();
          say(QStringLiteral("no update-now in this build"));
          QCoreApplication::exit(3);
          return;
        }
        QWidget* button = nullptr;
        for (QWidget* candidate : buttons)
          if (candidate->isVisible() && candidate->isEnabled()) button = candidate;
        if (!button) {
          if (waited->elapsed() < 20'000) return;
          poll->stop();
          say(QStringLiteral("update-now is hidden or disabled; location problem: ") +
              updater->locationProblem().value_or(QStringLiteral("none")));
          QCoreApplication::exit(5);
          return;
        }
        poll->stop();
        window.grab().save(host->screenshot, "PNG");
        QTest::mouseClick(button, Qt::LeftButton);
      });
      poll->start(50);
      return;
    }
    if (updater->phase() == UpdatePhase::Idle && updater->error()) {
      say(QStringLiteral("update failed: ") + *updater->error());
      QCoreApplication::exit(2);
    }
  };
  QObject::connect(updater, &Updater::changed, &window, follow);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &window, [&] {
    say(QStringLiteral("nothing ended in time; error: ") +
        (updater ? updater->error().value_or(QString()) : QString()));
    QCoreApplication::exit(4);
  });
  deadline.start(std::chrono::minutes(2));
  return QApplication::exec();
}
