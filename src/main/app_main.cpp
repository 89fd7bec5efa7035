#include "main/app_main.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "api/backend.h"
#include "core/session.h"
#include "main/after_first_frame.h"
#include "main/app_accessibility.h"
#include "main/app_runtime.h"
#include "main/app_theme.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "update/app_identity.h"
#include "update/updater.h"

namespace {

// The certificate authority is read once; an unreadable asset stops the start.
std::optional<QByteArray> loadPilotCa(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // readAll() also returns empty bytes on a read error, so an empty file and a failed read end the
  // same way.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

}  // namespace

QWidget* appMain(const AppMainOptions& options) {
  Q_INIT_RESOURCE(app_assets);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const AppIdentity identity = AppIdentity::program();
  QApplication::setApplicationDisplayName(identity.name);
  // The desktop entry the package installs is "<id>.desktop", whose StartupWMClass is the same id:
  // Wayland matches the window by this name, X11 by the program's file name (also the id).
  QGuiApplication::setDesktopFileName(identity.id);
  AppTheme::install();
  installAppAccessibility();

  auto* runtime = new AppRuntime(qApp);
  QPointer<Updater> updater = options.installUpdater ? options.installUpdater() : runtime->installUpdater();
  // After the first frame: decoding the icon loads the image format plugins, which the first frame
  // does not need.
  const auto startUpdater = [updater] {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/app-icon.png")));
    if (updater) updater->start();
  };
  Session* session = runtime->createSession();

  const std::optional<QByteArray> authority = loadPilotCa(options.certificateAuthority);
  if (!authority) {
    qCritical("Orvel cannot start: the pinned certificate authority %s is missing or unreadable.",
              qUtf8Printable(options.certificateAuthority));
    auto* empty = new QWidget();
    empty->setObjectName(QStringLiteral("start-failed"));
    runAfterFirstFrame(empty, startUpdater);
    return empty;
  }

  Backend* backend = runtime->createBackend(*authority);
  auto* root = new VarnetApp(VarnetApp::Options{
      .session = session, .backend = backend, .demo = runtime->demoPanel(), .pages = homePages()});
  QPointer<AppRuntime> guard(runtime);
  runAfterFirstFrame(root, [guard, startUpdater] {
    if (guard) guard->finishBackendStart();
    startUpdater();
  });
  return root;
}
