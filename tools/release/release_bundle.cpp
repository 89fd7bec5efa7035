/*
 * Turns built binaries into a signed application folder, and that folder into a zip with a signed
 * update manifest. Laying out comes first, signing lists the files as they are then, and
 * publishing packs the result, so a change to the bundle means signing and publishing again. The
 * steps share no state but the folder itself: publishing takes version, build and bundle id from
 * the Info.plist written at layout. Each step stops at the first problem and returns its text,
 * with an empty optional for success; what was written before that stays on disk.
 */
#include "release_bundle.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "api/live_backend_module.h"
#include "update/app_identity.h"
#include "update/bundle_plist.h"
#include "update/bundle_settings.h"
#include "update/bundle_signature.h"
#include "update/update_module.h"

namespace {

using Json = nlohmann::ordered_json;

// Runs a tool without a shell and waits for it. Channels are merged, so the tool's error text ends
// up in the returned problem; on success the output, if asked for, holds both channels too.
std::optional<QString> run(const QString& program, const QStringList& arguments,
                           const QString& workingDir = {}, QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
  process.start(program, arguments);
  // The limit of 300,000 ms is five minutes. waitForFinished() is also false when the program
  // could not be started, and a crash or a non-zero exit code counts as a failure.
  if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return QStringLiteral("%1 failed: %2")
        .arg(program, QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString());
  if (output) *output = process.readAll();
  return std::nullopt;
}

// QSaveFile writes to a temporary file and renames it in commit(), so a failure on the way leaves
// an existing file as it was. A short write stops the chain before the commit.
std::optional<QString> writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return QStringLiteral("cannot write %1").arg(path);
  return std::nullopt;
}

std::optional<QString> copyExecutable(const QString& from, const QString& to) {
  // QFile::copy() refuses to overwrite, so an earlier copy has to go first; that there is none is
  // no error.
  QFile::remove(to);
  if (!QFile::copy(from, to)) return QStringLiteral("cannot copy %1 to %2").arg(from, to);
  // Sets mode 755 whatever the source had. The owner needs write access because strip and patchelf
  // later change the copy in place.
  QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                QFileDevice::ExeOther);
  return std::nullopt;
}

}  // namespace

// Copies come first, then all changes to the binaries, and the Info.plist last. The inputs from
// the build are left untouched, since the tools work on the copies.
std::optional<QString> ReleaseBundle::layOut(const Layout& layout, QString* app) {
  const AppIdentity identity = AppIdentity::program();
  *app = layout.outDir + QLatin1Char('/') + identity.name + QStringLiteral(".app");
  const QString macos = *app + QStringLiteral("/Contents/MacOS");
  // A leftover file from an earlier run would otherwise be scanned and signed as part of the new
  // bundle.
  if (QFileInfo::exists(*app) && !QDir(*app).removeRecursively())
    return QStringLiteral("cannot clear %1").arg(*app);
  if (!QDir().mkpath(macos)) return QStringLiteral("cannot create %1").arg(macos);
  const QString executable = macos + QLatin1Char('/') + identity.id;
  // The library goes by the name the executable asks for.
  QByteArray soname;
  // Asks the library itself for its name, since the file in the build may be called something else
  // than what the loader looks for.
  if (auto problem = run(QStringLiteral("/usr/bin/patchelf"),
                         {QStringLiteral("--print-soname"), layout.library}, {}, &soname))
    return problem;
  soname = soname.trimmed();
  // The name becomes part of a path, and a slash would place the copy outside the MacOS folder. A
  // library without a recorded name gives an empty string and is refused too.
  if (soname.isEmpty() || soname.contains('/'))
    return QStringLiteral("%1 has no library name").arg(layout.library);
  const QString library = macos + QLatin1Char('/') + QString::fromLocal8Bit(soname);
  if (auto problem = copyExecutable(layout.program, executable)) return problem;
  if (auto problem = copyExecutable(layout.library, library)) return problem;
  // App opens the module by this name in its own folder.
  const QString module = macos + QLatin1Char('/') + QLatin1String(UpdateModule::kFileName);
  if (auto problem = copyExecutable(layout.module, module)) return problem;
  // Collects the modules for the loops below, so that the optional live module gets the same
  // stripping and run path treatment once it is in the list.
  QStringList modules{module};
  if (!layout.liveModule.isEmpty()) {
    const QString live = macos + QLatin1Char('/') + QLatin1String(LiveBackendModule::kFileName);
    if (auto problem = copyExecutable(layout.liveModule, live)) return problem;
    modules << live;
  }
  // What ships carries no debug information; it stays in the build.
  for (const QString& binary : QStringList{executable, library} + modules) {
    // Removes the debug sections but keeps the dynamic symbols, which the loader needs to link the
    // parts at run time.
    if (auto problem = run(QStringLiteral("/usr/bin/strip"), {QStringLiteral("--strip-debug"), binary}))
      return problem;
  }
  // The build tree's run path must not reach a shipped copy: App is found beside the executable.
  if (auto problem = run(QStringLiteral("/usr/bin/patchelf"),
                         {QStringLiteral("--set-rpath"), QStringLiteral("$ORIGIN"), executable}))
    return problem;
  // The executable is left out because it has just been given $ORIGIN, which the loader replaces
  // by the executable's own folder; removing it here would undo that.
  for (const QString& binary : QStringList{library} + modules) {
    if (auto problem = run(QStringLiteral("/usr/bin/patchelf"), {QStringLiteral("--remove-rpath"), binary}))
      return problem;
  }
  // publish() reads the identifier, version and build back from here, so the keys must stay the
  // same in both places. The build number is stored as decimal text.
  QMap<QString, QString> plist{{QStringLiteral("CFBundleIdentifier"), identity.bundleId},
                               {QStringLiteral("CFBundleName"), identity.name},
                               {QStringLiteral("CFBundleExecutable"), identity.id},
                               {QStringLiteral("CFBundleShortVersionString"), layout.version},
                               {QStringLiteral("CFBundleVersion"), QString::number(layout.build)},
                               {QLatin1String(BundleSettings::kManifestUrlKey), layout.manifestUrl},
                               {QLatin1String(BundleSettings::kUpdateKeyApps1Key), layout.updateKey}};
  return writeFile(*app + QStringLiteral("/Contents/Info.plist"), BundlePlist::write(plist));
}

// Signs the list of files, not the files one by one. The list is written with exactly the bytes
// that were signed; formatting it again afterwards would break the signature.
std::optional<QString> ReleaseBundle::sign(const QString& app, const ReleaseSigner& signer,
                                           const QString& keyId) {
  const QString folder = app + QStringLiteral("/Contents/_CodeSignature");
  if (!QDir().mkpath(folder)) return QStringLiteral("cannot create %1").arg(folder);
  QString problem;
  // Takes the state of the bundle at this moment, so later edits are not reflected in the list.
  const auto files = BundleSignature::scan(app, &problem);
  if (!files) return problem;
  const QByteArray list = BundleSignature::listDocument(*files, keyId);
  const QByteArray signature = signer.sign(list);
  // An empty result is how the signer reports failure; stopping here keeps a list without a
  // matching signature from being written.
  if (signature.isEmpty()) return QStringLiteral("cannot sign the file list");
  if (auto failed = writeFile(app + QLatin1Char('/') + QLatin1String(BundleSignature::kListPath), list))
    return failed;
  return writeFile(app + QLatin1Char('/') + QLatin1String(BundleSignature::kSignaturePath),
                   signature.toBase64() + '\n');
}

// Packs the bundle, then describes the zip by size and SHA-256 in a signed manifest. It does not
// sign the bundle again.
std::optional<QString> ReleaseBundle::publish(const Publication& publication, const ReleaseSigner& signer) {
  const auto plist = BundlePlist::read(publication.app + QStringLiteral("/Contents/Info.plist"));
  if (!plist) return QStringLiteral("%1 has no readable Info.plist").arg(publication.app);
  const AppIdentity identity = AppIdentity::program();
  const QString build = plist->value(QStringLiteral("CFBundleVersion"));
  // Made absolute because zip runs in another working directory, where a relative path would lead
  // elsewhere. Build 42 gives a name ending in -42.zip.
  const QString zipPath = QStringLiteral("%1/%2-%3.zip")
                              .arg(QFileInfo(publication.outDir).absoluteFilePath(), identity.id, build);
  // zip adds to an archive that already exists, so files since removed from the bundle would stay
  // in it.
  QFile::remove(zipPath);
  // -y keeps links as links, -X leaves out extra attributes.
  const QFileInfo app(publication.app);
  // Runs in the folder above the bundle and names just the bundle, so entries begin with
  // Orvel.app/ and carry nothing of this machine's path.
  if (auto problem = run(QStringLiteral("/usr/bin/zip"),
                         {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
                          QStringLiteral("-X"), zipPath, app.fileName()},
                         app.absolutePath()))
    return problem;
  QFile zip(zipPath);
  if (!zip.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read %1").arg(zipPath);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads the freshly opened file from start to end, so the hash covers the finished archive as it
  // will be downloaded.
  hash.addData(&zip);
  // The ordered JSON type keeps the fields in the order written here.
  const Json release{{"version", plist->value(QStringLiteral("CFBundleShortVersionString")).toStdString()},
                     {"build", build.toLongLong()},
                     {"zip_url", publication.archiveUrl.toStdString()},
                     {"zip_sha256", hash.result().toHex().toStdString()},
                     {"zip_size", zip.size()},
                     {"notes", publication.notes.toStdString()}};
  const Json payload{{"schema", 1},
                     {"seq", publication.seq},
                     {"apps",
                      {{identity.id.toStdString(),
                        {{"bundle_id", plist->value(QStringLiteral("CFBundleIdentifier")).toStdString()},
                         {"latest", release}}}}}};
  // Serialized once; the same bytes are signed and embedded. Dumping the object a second time for
  // the envelope would risk different bytes and a signature that does not match.
  const QByteArray payloadBytes = QByteArray::fromStdString(payload.dump());
  const QByteArray signature = signer.sign(payloadBytes);
  if (signature.isEmpty()) return QStringLiteral("cannot sign the manifest");
  // The payload travels as base64 text, so the envelope around it can be indented without touching
  // the signed bytes.
  const Json envelope{{"schema", 1},
                      {"key_id", publication.keyId.toStdString()},
                      {"payload", payloadBytes.toBase64().toStdString()},
                      {"sig", signature.toBase64().toStdString()}};
  // Comes last, after the zip has been hashed and the signature made, so a failure before this
  // point leaves an earlier manifest in place.
  return writeFile(publication.outDir + QStringLiteral("/manifest.json"),
                   QByteArray::fromStdString(envelope.dump(1)) + '\n');
}
