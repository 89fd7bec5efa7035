#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "update/https_test_server.h"
#include "update/manifest_updater.h"
#include "update/stand_in_tools.h"
#include "update/test_signer.h"
#include "update/updater.h"

// An update store for interface tests and pictures: a loopback HTTPS store with a key made for the
// run, stand-ins for the macOS tools, a scratch folder for the running copy and the update files,
// and updaters that record the exit instead of ending the process.
class UpdateStage final {
 public:
  static constexpr qint64 kBuild = 12;

  struct Release {
    qint64 seq = 1;
    QString version = QStringLiteral("1.1.0");
    QString notes = QStringLiteral("Faster device lists.\nClearer refusals.");
    // This program's id; another id leaves the program out of the manifest.
    QString appId = QStringLiteral("orvel");
  };

  UpdateStage();

  // A signed manifest offering build 12 with a real archive for it.
  void serveRelease(const Release& release);
  void serveRelease() { serveRelease(Release{}); }
  // The store answers the manifest with this status; 0 reads the request and never answers.
  void serveManifestStatus(int status);
  // The archive's length is announced at once, then one byte arrives per interval.
  void dripArchive(std::chrono::milliseconds interval);

  // A running copy inside an app bundle may replace itself; one outside a bundle may not, and one
  // the package manager installed under /usr is the package manager's to update.
  enum class Location { Bundle, Loose, Packaged };
  std::unique_ptr<Updater> make(Location location = Location::Bundle);

  HttpsTestServer& server() { return m_server; }
  StandInTools& tools() { return m_tools; }
  // Replaces the archive the store serves (and the release's size and checksum from now on).
  void setArchive(QByteArray archive);
  int manifestRequests() const { return m_server.requestCount(kManifest); }
  int archiveRequests() const { return m_server.requestCount(kArchive); }
  int quits() const { return m_quits; }
  // The folder that holds the running app bundle; the location check writes its probe there.
  QString appsDir() const { return m_dir.filePath(QStringLiteral("Apps")); }
  QString updateDir() const { return m_dir.filePath(QStringLiteral("update")); }

  static const QString kManifest;
  static const QString kArchive;

 private:
  QByteArray m_archive;
  HttpsTestServer m_server;
  TestSigner m_signer;
  QTemporaryDir m_dir;
  StandInTools m_tools;
  int m_quits = 0;
};
