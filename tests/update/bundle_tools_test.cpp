/*
 * Runs the installer's unpacking and bundle checks against real zips on disk. unpackAndCheck lays
 * out a bundle, signs it, spoils it in at most one way per row, zips it and compares what the
 * installer says with the expected message. The other tests feed zips built entry by entry to
 * BundleUnpack directly or through the installer, and there also look at whether a refusal leaves
 * a staging folder. init gives each row a new temporary folder, while the signing key lasts for
 * the whole run and is the one makeInstaller trusts.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "update/bundle_plist.h"
#include "update/bundle_signature.h"
#include "update/bundle_unpack.h"
#include "update/installer.h"
#include "update/stand_in_tools.h"
#include "update/test_identity.h"
#include "update/test_signer.h"
#include "update/test_zip.h"
#include "update/tool_paths.h"
#include "update/update_exception.h"
#include "update/wait_for.h"

namespace {

// Runs the task to its end and turns an UpdateException into its message. An empty string means
// that the task succeeded; an exception of another type passes through.
template <typename T>
QString failureOf(QCoro::Task<T>&& task) {
  try {
    WaitFor::result(std::move(task));
  } catch (const UpdateException& e) {
    return e.message();
  }
  return {};
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return false;
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  return true;
}

QByteArray plistOf(const QMap<QString, QString>& values) {
  return BundlePlist::write(values);
}

// These values agree with what unpackAndCheck expects: the bundle id of its AppEntry, build 12 of
// its release, and the program it writes to Contents/MacOS/orvel.
QMap<QString, QString> goodPlist() {
  return {{QStringLiteral("CFBundleIdentifier"), testBundleId()},
          {QStringLiteral("CFBundleVersion"), QStringLiteral("12")},
          {QStringLiteral("CFBundleExecutable"), QStringLiteral("orvel")}};
}

// Scans the bundle as it stands, writes the resulting list into it and signs the exact bytes of
// that list. The scan comes first, so the list names neither itself nor the signature, and a file
// changed afterwards no longer matches. A failed QVERIFY leaves only this helper, not the calling
// test, though the test is marked as failed.
void signBundle(const QString& app, const TestSigner& signer) {
  QString problem;
  const auto files = BundleSignature::scan(app, &problem);
  QVERIFY2(files, qPrintable(problem));
  const QByteArray list = BundleSignature::listDocument(*files, QStringLiteral("apps-1"));
  QVERIFY(writeFile(app + QLatin1Char('/') + QLatin1String(BundleSignature::kListPath), list));
  QVERIFY(writeFile(app + QLatin1Char('/') + QLatin1String(BundleSignature::kSignaturePath),
                    signer.sign(list).toBase64()));
}

// Runs a program to its end; its exit code, or -1.
int runTool(const QString& program, const QStringList& arguments, const QString& workingDir) {
  QProcess process;
  process.setWorkingDirectory(workingDir);
  process.start(program, arguments);
  // waitForFinished is false for a program that could not start as well as for one that runs past
  // 60 seconds; a crash shows in the exit status.
  if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

}  // namespace

Q_DECLARE_METATYPE(QList<TestZip::Entry>)

// The installer's own tools where macOS has ditto, plutil and codesign: a zip made here with the real
// zip tool and unpacked by libarchive, the Info.plist read by our reader, the bundle's signed file
// list checked against a key of this run.
class BundleToolsTest final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each row. Replacing the pointer deletes the previous folder, so no
  // archive or staging is carried from one row to the next.
  void init() { m_dir = std::make_unique<QTemporaryDir>(); }

  // Unpacks the bundle laid out in source/ the way a release zips it, then checks it.
  void unpackAndCheck_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("as signed") << QString() << QString();
    QTest::newRow("extra plist keys") << "extra keys" << QString();
    QTest::newRow("plist without the build")
        << "no CFBundleVersion" << QStringLiteral("The update has no CFBundleVersion.");
    // The plist breaks off after a key with no value, so no identifier is read from it, and that
    // is the first thing reported missing.
    QTest::newRow("plist that is not a list")
        << "broken plist" << QStringLiteral("The update has no CFBundleIdentifier.");
    QTest::newRow("signed by another key")
        << "another key"
        << QStringLiteral(
               "The update failed its signature check: the signature of its file list does not match.");
    QTest::newRow("no file list")
        << "no list" << QStringLiteral("The update failed its signature check: it has no signed file list.");
    QTest::newRow("a file the list does not name")
        << "file added"
        << QStringLiteral(
               "The update failed its signature check: Contents/Resources/extra.txt is not in its signed "
               "file "
               "list.");
    QTest::newRow("a file the list names is missing")
        << "file removed"
        << QStringLiteral("The update failed its signature check: Contents/Resources/notes.txt is missing.");
    QTest::newRow("a changed file")
        << "file changed"
        << QStringLiteral("The update failed its signature check: Contents/MacOS/libApp.so.1 was changed.");
    QTest::newRow("a link retargeted")
        << "link changed"
        << QStringLiteral("The update failed its signature check: Contents/Resources/current was changed.");
    QTest::newRow("no executable") << "no executable"
                                   << QStringLiteral("The update has no program (Contents/MacOS/orvel).");
  }

  // The moment of a change decides which check it meets. Plist changes and a missing program come
  // before signing, so the signed list is correct and the plist or program check must speak.
  // Added, removed and altered files come after signing, so the bundle no longer fits its list.
  void unpackAndCheck() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString source = m_dir->filePath(QStringLiteral("source"));
    const QString app = source + QStringLiteral("/Orvel.app");
    QMap<QString, QString> plist = goodPlist();
    if (change == QLatin1String("extra keys")) {
      plist.insert(QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("12.0"));
      plist.insert(QStringLiteral("NSHumanReadableCopyright"), QStringLiteral("Varnet"));
    }
    if (change == QLatin1String("no CFBundleVersion")) plist.remove(QStringLiteral("CFBundleVersion"));
    QByteArray plistBytes = plistOf(plist);
    if (change == QLatin1String("broken plist")) plistBytes = "<plist><dict><key>CFBundleIdentifier</key>";
    QVERIFY(writeFile(app + QStringLiteral("/Contents/Info.plist"), plistBytes));
    if (change != QLatin1String("no executable"))
      QVERIFY(writeFile(app + QStringLiteral("/Contents/MacOS/orvel"), "#!/bin/sh\n", true));
    QVERIFY(writeFile(app + QStringLiteral("/Contents/MacOS/libApp.so.1"), QByteArray(4096, 'L'), true));
    QVERIFY(writeFile(app + QStringLiteral("/Contents/Resources/notes.txt"), "notes"));
    QVERIFY(QFile::link(QStringLiteral("notes.txt"), app + QStringLiteral("/Contents/Resources/current")));
    if (change == QLatin1String("another key")) {
      // A fresh TestSigner has its own key, yet the list still says apps-1. The installer trusts
      // m_signer's key under that id, so the signature does not match.
      signBundle(app, TestSigner());
    } else if (change != QLatin1String("no list")) {
      signBundle(app, m_signer);
    }
    if (change == QLatin1String("file added"))
      QVERIFY(writeFile(app + QStringLiteral("/Contents/Resources/extra.txt"), "more"));
    if (change == QLatin1String("file removed"))
      QVERIFY(QFile::remove(app + QStringLiteral("/Contents/Resources/notes.txt")));
    // The path and the length of 4096 bytes stay the same, so only a comparison of the content can
    // tell.
    if (change == QLatin1String("file changed"))
      QVERIFY(writeFile(app + QStringLiteral("/Contents/MacOS/libApp.so.1"), QByteArray(4096, 'M'), true));
    if (change == QLatin1String("link changed")) {
      // The old link has to go first, since QFile::link does not replace an existing file. The new
      // target lies inside the bundle, so unpacking accepts it and the signed list is what shows
      // the change.
      QVERIFY(QFile::remove(app + QStringLiteral("/Contents/Resources/current")));
      QVERIFY(
          QFile::link(QStringLiteral("../MacOS/orvel"), app + QStringLiteral("/Contents/Resources/current")));
    }
    const QString archive = m_dir->filePath(QStringLiteral("orvel-12.zip"));
    // The -y option stores a link as a link instead of the file it points to. Zipping from within
    // source makes the entry names start with Orvel.app/.
    QCOMPARE(runTool(QStringLiteral("/usr/bin/zip"),
                     {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), archive,
                      QStringLiteral("Orvel.app")},
                     source),
             0);

    Installer installer = makeInstaller();
    // Unpacking has to succeed in each row, however spoiled the bundle is; the differences are
    // left for check to find.
    const QString unpacked = WaitFor::result(installer.unpack(archive));
    QCOMPARE(unpacked, installer.stagingDir() + QStringLiteral("/Orvel.app"));
    // The real unzip agrees with what libarchive laid out.
    const QString byUnzip = m_dir->filePath(QStringLiteral("unzip"));
    QVERIFY(QDir().mkpath(byUnzip));
    QCOMPARE(runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-q"), archive}, byUnzip), 0);
    QString problem;
    const auto ours = BundleSignature::scan(unpacked, &problem);
    const auto theirs = BundleSignature::scan(byUnzip + QStringLiteral("/Orvel.app"), &problem);
    QVERIFY(ours && theirs);
    QCOMPARE(*ours, *theirs);
    QVERIFY(QFileInfo(unpacked + QStringLiteral("/Contents/Resources/current")).isSymLink());

    // The download fields stay empty, and the bundle as signed still passes: check works on the
    // unpacked folder. Build 12 matches the CFBundleVersion in goodPlist.
    const Release release{.version = QStringLiteral("1.1.0"),
                          .build = 12,
                          .zipUrl = {},
                          .zipSha256 = {},
                          .zipSize = 0,
                          .notes = {}};
    const AppEntry entry{
        .bundleId = testBundleId(), .latest = release, .minimum = std::nullopt, .withdrawn = {}};
    QCOMPARE(failureOf(installer.check(unpacked, entry, release)), message);
  }

  // Refused while unpacking; staging is cleared every time.
  void unpackRefuses_data() {
    QTest::addColumn<QList<TestZip::Entry>>("entries");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QString>("message");
    QList<TestZip::Entry> big = TestZip::bundle(QStringLiteral("Orvel.app"), testBundleId(), "12");
    big.append({.name = QStringLiteral("Orvel.app/Contents/big.bin"), .data = QByteArray(300'000, 'b')});
    QTest::newRow("more bytes than the budget")
        << big << qint64(200'000)
        << QStringLiteral("The update could not be unpacked: the archive unpacks to more than 200000 bytes");
    QList<TestZip::Entry> writesThroughLink =
        TestZip::bundle(QStringLiteral("Orvel.app"), testBundleId(), "12");
    // This link leads to /tmp, so the next entry would be written as /tmp/planted if the unpacker
    // followed it.
    writesThroughLink.append({.name = QStringLiteral("Orvel.app/out"), .data = "/tmp", .link = true});
    writesThroughLink.append({.name = QStringLiteral("Orvel.app/out/planted"), .data = "x"});
    QTest::newRow("an entry through a link")
        << writesThroughLink << qint64(1'000'000)
        << QStringLiteral("The update could not be unpacked: Orvel.app/out/planted could not be written");
  }

  // Calls BundleUnpack without the installer around it, so this tests its own refusal while
  // writing and not that of ArchiveGuard, which words an entry through a link differently.
  void unpackRefuses() {
    QFETCH(QList<TestZip::Entry>, entries);
    QFETCH(qint64, budget);
    QFETCH(QString, message);
    const QString archive = m_dir->filePath(QStringLiteral("bad.zip"));
    QVERIFY(TestZip::write(archive, entries));
    const QString staging = m_dir->filePath(QStringLiteral("staging"));
    QVERIFY(QDir().mkpath(staging));
    const auto refused = BundleUnpack::unpack(archive, staging, {.bytes = budget});
    QVERIFY(refused);
    // unpack returns only the reason. The prefix is added to make it comparable with the rows, and
    // startsWith allows for further detail after the expected words.
    QVERIFY2(QStringLiteral("The update could not be unpacked: %1").arg(*refused).startsWith(message),
             qPrintable(*refused));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/planted")));
  }

  // The folder entry counts as well: one folder and 20 files make 21. A limit of 20 refuses them
  // and a limit of 21 takes them, so reaching the limit is still allowed.
  void unpackCountsEntries() {
    QList<TestZip::Entry> entries{{.name = QStringLiteral("Orvel.app/")}};
    for (int i = 0; i < 20; ++i)
      entries.append({.name = QStringLiteral("Orvel.app/f%1").arg(i), .data = "x"});
    const QString archive = m_dir->filePath(QStringLiteral("many.zip"));
    QVERIFY(TestZip::write(archive, entries));
    const QString staging = m_dir->filePath(QStringLiteral("staging"));
    QVERIFY(QDir().mkpath(staging));
    QCOMPARE(BundleUnpack::unpack(archive, staging, {.bytes = 1'000'000, .entries = 20}).value_or(QString()),
             QStringLiteral("the archive has more than 20 entries"));
    // Starts the second attempt from an empty folder, whatever the refused one left there.
    QVERIFY(QDir(staging).removeRecursively() && QDir().mkpath(staging));
    QCOMPARE(BundleUnpack::unpack(archive, staging, {.bytes = 1'000'000, .entries = 21}), std::nullopt);
    QCOMPARE(BundleUnpack::kMaxEntries, qint64(100'000));
  }

  // Each archive through both unpackers: libarchive here, and the macOS path's (ditto, here a
  // stand-in that runs unzip) behind the same checks. What is refused leaves no staging behind.
  void bothUnpackersHoldTheChecks_data() {
    QTest::addColumn<QList<TestZip::Entry>>("entries");
    QTest::addColumn<QString>("message");  // "": unpacked
    const QList<TestZip::Entry> bundle = TestZip::bundle(QStringLiteral("Orvel.app"), testBundleId(), "12");
    const auto outside = [](const QString& name) {
      return QStringLiteral("The update failed: the archive has an entry outside its folder (%1).").arg(name);
    };
    const auto link = [](const QString& name, const QByteArray& target) {
      return TestZip::Entry{.name = name, .data = target, .link = true};
    };
    // Tidied on paper, "a/a/.../../.." cancels out; through the real link "a" each "a" stays where
    // it is, and every ".." climbs one folder further out.
    const QByteArray loops = QByteArray("a/").repeated(16) + QByteArray("../").repeated(16) + "etc";
    QTest::newRow("a chain of links that leads out")
        << bundle + QList<TestZip::Entry>{link(QStringLiteral("Orvel.app/a"), "."),
                                          link(QStringLiteral("Orvel.app/escape"), loops)}
        << outside(QStringLiteral("Orvel.app/escape"));
    // Contents/a is Contents itself, so a/a/.. is Orvel.app and the rest leads to
    // Contents/Info.plist, which exists. Tidied as text it would be a/Contents/Info.plist, which
    // does not.
    QTest::newRow("a chain of links that stays inside")
        << bundle + QList<TestZip::Entry>{link(QStringLiteral("Orvel.app/Contents/a"), "."),
                                          link(QStringLiteral("Orvel.app/Contents/plist"),
                                               "a/a/../Contents/Info.plist")}
        << QString();
    QTest::newRow("a link to itself")
        << bundle + QList<TestZip::Entry>{link(QStringLiteral("Orvel.app/loop"), "loop")}
        << outside(QStringLiteral("Orvel.app/loop"));
    // The entry declares 100 bytes and holds 300000. The declared sum is far below the general
    // cap, so the refusal has to come from counting the real bytes against that sum, which is the
    // number the message names.
    QList<TestZip::Entry> lying = bundle;
    lying.append({.name = QStringLiteral("Orvel.app/Contents/big.bin"),
                  .data = QByteArray(300'000, 'b'),
                  .declaredSize = 100});
    qint64 declared = 0;
    for (const auto& entry : lying)
      declared += entry.declaredSize < 0 ? entry.data.size() : entry.declaredSize;
    QTest::newRow("sizes that lie")
        << lying
        << QStringLiteral("The update could not be unpacked: the archive unpacks to more than %1 bytes")
               .arg(declared);
    QList<TestZip::Entry> many{{.name = QStringLiteral("Orvel.app/")}};
    // With the folder entry this makes 100001, one more than the cap.
    for (int i = 0; i < 100'000; ++i) many.append({.name = QStringLiteral("Orvel.app/%1").arg(i)});
    QTest::newRow("more entries than the cap")
        << many << QStringLiteral("The update failed: the archive has more than 100000 entries.");
  }

  void bothUnpackersHoldTheChecks() {
    QFETCH(QList<TestZip::Entry>, entries);
    QFETCH(QString, message);
    const QString archive = m_dir->filePath(QStringLiteral("orvel-12.zip"));
    QVERIFY(TestZip::write(archive, entries));
    const StandInTools standIns;
    // Both installers get the same update folder. After an accepted archive the second one starts
    // with the first one's staging still there and has to cope with it.
    for (const bool macTools : {false, true}) {
      Installer installer = makeInstaller(macTools ? standIns.paths() : ToolPaths::system());
      const QString said = failureOf(installer.unpack(archive));
      QVERIFY2(said == message,
               qPrintable(QStringLiteral("%1: %2").arg(macTools ? "ditto" : "libarchive", said)));
      QCOMPARE(QFileInfo::exists(installer.stagingDir()), message.isEmpty());
    }
  }

  // A failed unpacking through the installer leaves no staging behind.
  void failedUnpackClearsStaging() {
    QList<TestZip::Entry> entries = TestZip::bundle(QStringLiteral("Orvel.app"), testBundleId(), "12");
    entries.append({.name = QStringLiteral("Orvel.app/out"), .data = "/tmp", .link = true});
    entries.append({.name = QStringLiteral("Orvel.app/out/planted"), .data = "x"});
    const QString archive = m_dir->filePath(QStringLiteral("bad.zip"));
    QVERIFY(TestZip::write(archive, entries));
    Installer installer = makeInstaller();
    const QString failure = failureOf(installer.unpack(archive));
    QVERIFY2(!failure.isEmpty(), "unpacked");
    QVERIFY(!QFileInfo::exists(installer.stagingDir()));

    // Past the checks of the directory, libarchive finds a file's bytes damaged half-way through.
    QList<TestZip::Entry> damaged = TestZip::bundle(QStringLiteral("Orvel.app"), testBundleId(), "12");
    damaged.append({.name = QStringLiteral("Orvel.app/Contents/z.bin"), .data = QByteArray(5000, 'z')});
    QByteArray bytes = TestZip::build(damaged);
    // The 5000 bytes can be found as they are only if the zip stores them uncompressed, which the
    // next line confirms. Changing one in the middle keeps the lengths and offsets intact, so it
    // is the entry's checksum that disagrees.
    const qsizetype at = bytes.indexOf(QByteArray(5000, 'z'));
    QVERIFY(at > 0);
    bytes[at + 2500] = 'y';
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const QString broken = failureOf(installer.unpack(archive));
    // This prefix marks a failure of the unpacking itself; a refusal by the checks before it
    // begins with "The update failed:" instead.
    QVERIFY2(broken.startsWith(QStringLiteral("The update could not be unpacked: ")), qPrintable(broken));
    QVERIFY(!QFileInfo::exists(installer.stagingDir()));
  }

 private:
  // The id apps-1 that signBundle writes is trusted here with the key of m_signer, so a bundle
  // signed by another TestSigner is refused. The installer is given a pointer to m_network, which
  // therefore has to outlive it.
  Installer makeInstaller(const ToolPaths& tools = ToolPaths::system()) {
    return Installer({.identity = testIdentity(),
                      .updateDir = m_dir->filePath(QStringLiteral("update")),
                      .tools = tools,
                      .trustedKeys = {{QStringLiteral("apps-1"), m_signer.publicKeyBase64()}},
                      .network = &m_network,
                      .processId = 0,
                      .helperWaitTicks = 600,
                      .limits = Installer::kDownloadLimits,
                      .slowestRate = Installer::kSlowestRate});
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  TestSigner m_signer;
  QNetworkAccessManager m_network;
};

QTEST_GUILESS_MAIN(BundleToolsTest)
#include "bundle_tools_test.moc"
