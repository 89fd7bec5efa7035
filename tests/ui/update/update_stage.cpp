/*
 * Sets up a local update store for an updater to talk to: a zipped bundle, served next to a signed
 * manifest that describes it. The manifest takes its size and checksum from the archive held at
 * that moment, so set the archive first and serve the release after it. Until a release is served
 * the manifest answers 404. Updaters made here keep a pointer to the stage for the exit count, so
 * the stage must outlive them.
 */
#include "ui/update/update_stage.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>

#include "update/test_identity.h"
#include "update/test_zip.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kBundleId = testBundleId();

}  // namespace

const QString UpdateStage::kManifest = QStringLiteral("/orvel/manifest.json");
const QString UpdateStage::kArchive = QStringLiteral("/orvel-12.zip");

UpdateStage::UpdateStage()
    : m_archive(
          TestZip::build(TestZip::bundle(QStringLiteral("Orvel.app"), kBundleId, QString::number(kBuild)))) {
  QDir().mkpath(appsDir() + QStringLiteral("/Orvel.app/Contents/MacOS"));
  m_server.serve(kArchive, m_archive);
  serveManifestStatus(404);
}

void UpdateStage::serveRelease(const Release& release) {
  const Json latest{
      {"version", release.version.toStdString()},
      {"build", kBuild},
      {"zip_url", m_server.url(kArchive).toString().toStdString()},
      {"zip_sha256", QCryptographicHash::hash(m_archive, QCryptographicHash::Sha256).toHex().toStdString()},
      {"zip_size", m_archive.size()},
      {"notes", release.notes.toStdString()}};
  const Json payload{
      {"schema", 1},
      {"seq", release.seq},
      {"apps",
       {{release.appId.toStdString(), {{"bundle_id", kBundleId.toStdString()}, {"latest", latest}}}}}};
  // The envelope is built over the bytes of this one dump, in which ordered_json keeps the keys in
  // the order written above.
  m_server.serve(kManifest, m_signer.envelope(QByteArray::fromStdString(payload.dump())).toUtf8());
}

void UpdateStage::setArchive(QByteArray archive) {
  m_archive = std::move(archive);
  m_server.serve(kArchive, m_archive);
}

void UpdateStage::serveManifestStatus(int status) {
  m_server.serve(kManifest, QByteArray(), status);
}

void UpdateStage::dripArchive(std::chrono::milliseconds interval) {
  m_server.serveDripping(kArchive, m_archive, interval);
}

std::unique_ptr<Updater> UpdateStage::make(Location location) {
  // Only the Bundle path lies in the scratch folder, where the constructor made Contents/MacOS.
  // The other two are bare path strings; nothing is created there.
  const QString executable = location == Location::Bundle
                                 ? appsDir() + QStringLiteral("/Orvel.app/Contents/MacOS/Orvel")
                             : location == Location::Loose ? QStringLiteral("/opt/orvel/bin/orvel")
                                                           : QStringLiteral("/usr/bin/orvel");
  return std::make_unique<Updater>(std::make_unique<ManifestUpdater>(ManifestUpdater::Options{
      .identity = testIdentity(),
      .manifestUrl = m_server.url(kManifest),
      .updateDir = updateDir(),
      .verifier = ManifestVerifier({{QStringLiteral("apps-1"), m_signer.publicKeyBase64()}}),
      .executablePath = executable,
      .tools = m_tools.paths(),
      .processId = StandInTools::finishedProcessId(),
      .quitApp = [this] { ++m_quits; },
      .helperWaitTicks = 600}));
}
