#pragma once

#include <optional>

#include <QString>

#include "release_signer.h"

// The steps of a release, each yielding a problem sentence or none.
class ReleaseBundle final {
 public:
  struct Layout {
    QString program;  // the built executable (build/src/host/orvel)
    QString library;  // the built App library (build/libApp.so)
    QString module;   // the built update module (build/libAppUpdate.so), which App opens beside it
    // The built live module (build/libAppLive.so) of a live build, which App opens beside it; none
    // when empty (a demo build has none).
    QString liveModule;
    QString outDir;  // Orvel.app is laid out in it
    QString version;
    qint64 build = 0;
    QString manifestUrl;
    QString updateKey;
  };

  struct Publication {
    QString app;
    QString archiveUrl;  // where the store serves the zip
    qint64 seq = 0;
    QString notes;
    QString outDir;  // the zip and manifest.json go here
    QString keyId = QStringLiteral("apps-1");
  };

  // Orvel.app with Contents/Info.plist, Contents/MacOS/<id> and App beside it, found through the
  // executable's run path ($ORIGIN), and the update module (and a live build's live module) beside App.
  // Yields the bundle's path in app.
  static std::optional<QString> layOut(const Layout& layout, QString* app);
  // Writes the bundle's file list and its detached signature.
  static std::optional<QString> sign(const QString& app, const ReleaseSigner& signer, const QString& keyId);
  // Zips the bundle as <id>-<build>.zip and writes the signed manifest.json that offers it.
  static std::optional<QString> publish(const Publication& publication, const ReleaseSigner& signer);
};
