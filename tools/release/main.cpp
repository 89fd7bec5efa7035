// Makes a release of the portable copy from a build, in two steps so that the bundle may be looked
// at (or, in a test, tampered with) before it is published:
//   orvel_release bundle --program build/src/host/orvel --library build/libApp.so --key maker.pem
//                        --out DIR [--module M] [--live-module L] [--version V] [--build N] [--manifest-url
//                        URL]
//                        [--update-key BASE64]
//   orvel_release publish --app DIR/Orvel.app --key maker.pem --archive-url URL --seq N --out DIR
//                         [--notes TEXT]
// The update module, and in a live build the live module, default to the ones beside the library; the
// version, build, manifest address and update key to the build's own settings.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "api/live_backend_module.h"
#include "core/build_config.h"
#include "release_bundle.h"
#include "release_signer.h"
#include "update/manifest_verifier.h"
#include "update/update_module.h"

namespace {

// Returns the exit code so that main() can report and leave in one statement. Problems go to
// stderr, which keeps stdout for the bundle's path.
int fail(const QString& problem) {
  QTextStream(stderr) << "orvel_release: " << problem << Qt::endl;
  return 1;
}

}  // namespace

// Both steps sign something, so the key is checked and loaded before the step is looked at; a
// missing key is reported even when the step is wrong too. Each step then checks its own required
// options and calls ReleaseBundle.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("step"), QStringLiteral("bundle or publish"));
  // Registers an option and returns it, so the same object later serves to look up its value. The
  // value name makes each option take an argument; none is a bare switch.
  const auto option = [&parser](const char* name, const char* help) {
    QCommandLineOption added(QLatin1String(name), QLatin1String(help), QStringLiteral("value"));
    parser.addOption(added);
    return added;
  };
  const auto program = option("program", "The built executable.");
  const auto library = option("library", "The built App library.");
  const auto module = option("module", "The built update module (the one beside the library).");
  const auto liveModule =
      option("live-module", "The built live module (in a live build, the one beside the library).");
  const auto out = option("out", "Where the bundle, or the zip and manifest, go.");
  const auto key = option("key", "The Ed25519 signing key (PEM).");
  const auto keyId = option("key-id", "The signing key's id (apps-1).");
  const auto version = option("version", "The version the bundle says it is.");
  const auto build = option("build", "The build number the bundle says it is.");
  const auto manifestUrl = option("manifest-url", "The manifest address the copy checks.");
  const auto updateKey = option("update-key", "The public key (base64) the copy trusts for apps-1.");
  const auto app = option("app", "The bundle to publish.");
  const auto archiveUrl = option("archive-url", "Where the update store serves the zip.");
  const auto seq = option("seq", "The manifest's sequence number.");
  const auto notes = option("notes", "The release notes.");
  parser.process(application);
  const QStringList steps = parser.positionalArguments();
  // Empty when no step was given, which matches neither branch and ends in the last error.
  const QString step = steps.value(0);

  QString problem;
  if (parser.value(key).isEmpty()) return fail(QStringLiteral("--key is required"));
  const auto signer = ReleaseSigner::load(parser.value(key), &problem);
  if (!signer) return fail(problem);
  // The id goes into the signed file list and into the manifest, to name the key that was used.
  const QString signingKeyId = parser.value(keyId).isEmpty() ? QStringLiteral("apps-1") : parser.value(keyId);

  if (step == QLatin1String("bundle")) {
    if (parser.value(program).isEmpty() || parser.value(library).isEmpty() || parser.value(out).isEmpty())
      return fail(QStringLiteral("bundle needs --program, --library and --out"));
    // A key given on the command line wins over the one configured in the build.
    const QString trusted =
        parser.isSet(updateKey) ? parser.value(updateKey) : QString::fromUtf8(buildconfig::kUpdateKeyApps1);
    // The comparison comes after the choice, so the placeholder is refused whether it comes from
    // the build or was typed in. Nothing has been written to disk at this point.
    if (trusted == QLatin1String(ManifestVerifier::kPlaceholderKey))
      return fail(
          QStringLiteral("this build trusts no update key: configure ORVEL_UPDATE_KEY_APPS1 or give "
                         "--update-key"));
    // The defaults depend on isSet(), so a given option replaces the build's setting whatever its
    // value. With --library build/libApp.so the modules are looked for in the absolute path of
    // build. A build with the fake backend leaves liveModule empty, which makes layOut() skip it.
    const ReleaseBundle::Layout layout{
        .program = parser.value(program),
        .library = parser.value(library),
        .module = parser.isSet(module) ? parser.value(module)
                                       : QFileInfo(parser.value(library)).absolutePath() + QLatin1Char('/') +
                                             QLatin1String(UpdateModule::kFileName),
        .liveModule = parser.isSet(liveModule) ? parser.value(liveModule)
                      : buildconfig::kUseFakeBackend
                          ? QString()
                          : QFileInfo(parser.value(library)).absolutePath() + QLatin1Char('/') +
                                QLatin1String(LiveBackendModule::kFileName),
        .outDir = parser.value(out),
        .version =
            parser.isSet(version) ? parser.value(version) : QString::fromUtf8(buildconfig::kAppVersion),
        .build = parser.isSet(build) ? parser.value(build).toLongLong() : buildconfig::kAppBuild,
        .manifestUrl = parser.isSet(manifestUrl) ? parser.value(manifestUrl)
                                                 : QString::fromUtf8(buildconfig::kManifestUrl),
        .updateKey = trusted};
    // toLongLong() gives 0 for text that is not a number, so abc is refused just like 0 and -3.
    // The build's own number passes through the same check.
    if (layout.build <= 0) return fail(QStringLiteral("--build must be a positive number"));
    QString bundle;
    // A returned value is the problem text; an empty optional means success.
    if (auto failed = ReleaseBundle::layOut(layout, &bundle)) return fail(*failed);
    // Must follow layOut(): the signature covers a scan of the files, so the bundle has to be
    // complete by then.
    if (auto failed = ReleaseBundle::sign(bundle, *signer, signingKeyId)) return fail(*failed);
    // The path is the sole output on stdout, so a script can pass it on as --app to the publish
    // step.
    QTextStream(stdout) << bundle << Qt::endl;
    return 0;
  }
  if (step == QLatin1String("publish")) {
    // A missing or unreadable --seq reads as 0 and is refused together with the missing options.
    if (parser.value(app).isEmpty() || parser.value(archiveUrl).isEmpty() || parser.value(out).isEmpty() ||
        parser.value(seq).toLongLong() <= 0)
      return fail(QStringLiteral("publish needs --app, --archive-url, --seq and --out"));
    // Version and build are not passed on: publish() reads them from the bundle, so --version and
    // --build have no effect in this step. Notes may be empty.
    const ReleaseBundle::Publication publication{.app = parser.value(app),
                                                 .archiveUrl = parser.value(archiveUrl),
                                                 .seq = parser.value(seq).toLongLong(),
                                                 .notes = parser.value(notes),
                                                 .outDir = parser.value(out),
                                                 .keyId = signingKeyId};
    if (auto failed = ReleaseBundle::publish(publication, *signer)) return fail(*failed);
    return 0;
  }
  // Reached for a missing step as well as for an unknown one.
  return fail(QStringLiteral("the step is bundle or publish"));
}
