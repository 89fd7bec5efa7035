/*
 * Tests the checks that decide whether a zip may be unpacked, and the walk that looks for escaping
 * links once it is on disk. The refusal tests build their zips in memory, hand them over in a
 * buffer and compare the refusal text, with an empty string for acceptance. The walk test lays
 * real links in a temporary folder and holds the answer against the system's own realpath. Each
 * test slot takes its rows from the _data slot of the same name.
 */
#include <climits>
#include <cstdlib>

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "update/archive_guard.h"
#include "update/test_zip.h"

namespace {

using Entries = QList<TestZip::Entry>;

// The content is one byte whatever size is declared, so a test can claim a huge size cheaply. A
// declaredSize of -1 leaves the entry declaring its real size: capsTheEntries relies on that when
// it expects 100000 entries to declare 100000 bytes.
TestZip::Entry file(const QString& name, qint64 declaredSize = -1, bool zip64Size = false) {
  return {.name = name,
          .data = "x",
          .link = false,
          .mode = 0,
          .declaredSize = declaredSize,
          .zip64Size = zip64Size};
}

TestZip::Entry link(const QString& name, const QByteArray& target) {
  return {.name = name, .data = target, .link = true, .mode = 0, .declaredSize = -1, .zip64Size = false};
}

// The mode holds the Unix file type as well as the permissions: in 0010644 the 0010000 part says
// fifo and 644 is the access.
TestZip::Entry special(const QString& name, quint32 mode) {
  return {.name = name, .data = {}, .link = false, .mode = mode, .declaredSize = -1, .zip64Size = false};
}

// The system's resolution of a path, or "" where it has none (a loop, a missing part).
QString realPath(const QString& path) {
  char resolved[PATH_MAX];
  return ::realpath(QFile::encodeName(path).constData(), resolved) ? QFile::decodeName(resolved) : QString();
}

// Declared sizes of this total fill the cap of an archive of these entries exactly.
qint64 fillingTheCap(const Entries& others, const TestZip::Entry& last) {
  // The cap grows with the archive, so it has to be worked out from a built one. An archive of 300
  // bytes with the 64 MiB allowance gives 4 * 300 + 67108864 = 67110064. The caller can then
  // change the last entry's declared size without moving the cap, since the size fields have a
  // fixed width.
  const qint64 archive = TestZip::build(others + Entries{last}).size();
  return 4 * archive + ArchiveGuard::kUnpackedAllowance;
}

}  // namespace

class ArchiveGuardTest final : public QObject {
  Q_OBJECT

 private slots:
  // The names are compared as the case-insensitive disk the archive is unpacked to sees them.
  void refusesWhatCouldLandOutsideOrTwice_data() {
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("reason");  // "": accepted
    // The refusals quote the entry as the archive spells it, not the form it was compared in; for
    // a repeated name that is the second spelling.
    const auto outside = [](const QString& name) {
      return QStringLiteral("the archive has an entry outside its folder (%1)").arg(name);
    };
    const auto twice = [](const QString& name) {
      return QStringLiteral("the archive names %1 twice").arg(name);
    };
    const auto specialFile = [](const QString& name) {
      return QStringLiteral("the archive has a special file (%1)").arg(name);
    };
    const QString app = QStringLiteral("Orvel.app/Contents/");
    QTest::newRow("a bundle with a link inside it")
        << Entries{file(app + QStringLiteral("Info.plist")),
                   link(app + QStringLiteral("Current"), "Info.plist")}
        << QString();
    // The link L points to /tmp, so writing L/x would create /tmp/x. The next rows spell such a
    // path in ways a plain text comparison would miss.
    QTest::newRow("through a link, with a dot component")
        << Entries{link(app + QStringLiteral("L"), "/tmp"),
                   file(QStringLiteral("./") + app + QStringLiteral("L/x"))}
        << outside(QStringLiteral("./") + app + QStringLiteral("L/x"));
    QTest::newRow("through a link, with a dot inside")
        << Entries{link(app + QStringLiteral("L"), "/tmp"), file(QStringLiteral("Orvel.app/./Contents/L/x"))}
        << outside(QStringLiteral("Orvel.app/./Contents/L/x"));
    QTest::newRow("through a link, in another case")
        << Entries{link(app + QStringLiteral("L"), "/tmp"), file(QStringLiteral("orvel.APP/contents/l/x"))}
        << outside(QStringLiteral("orvel.APP/contents/l/x"));
    // The link's name has the accented e as one code point, the file's has a plain e followed by
    // the combining accent U+0301. They differ as strings but are the same name once normalized.
    QTest::newRow("through a link, composed differently")
        << Entries{link(QStringLiteral("Caf\u00e9"), "/tmp"), file(QStringLiteral("Cafe\u0301/x"))}
        << outside(QStringLiteral("Cafe\u0301/x"));
    QTest::newRow("the same name twice")
        << Entries{file(app + QStringLiteral("x")), file(app + QStringLiteral("x"))}
        << twice(app + QStringLiteral("x"));
    QTest::newRow("the same name in another case")
        << Entries{file(app + QStringLiteral("x")), file(QStringLiteral("ORVEL.app/Contents/X"))}
        << twice(QStringLiteral("ORVEL.app/Contents/X"));
    QTest::newRow("the same name with a dot component")
        << Entries{file(app + QStringLiteral("x")), file(QStringLiteral("Orvel.app/./Contents/x"))}
        << twice(QStringLiteral("Orvel.app/./Contents/x"));
    QTest::newRow("a fifo") << Entries{special(app + QStringLiteral("pipe"), 0010644)}
                            << specialFile(app + QStringLiteral("pipe"));
    QTest::newRow("a character device")
        << Entries{special(app + QStringLiteral("tty"), 0020644)} << specialFile(app + QStringLiteral("tty"));
    QTest::newRow("a block device") << Entries{special(app + QStringLiteral("disk"), 0060644)}
                                    << specialFile(app + QStringLiteral("disk"));
    QTest::newRow("a socket") << Entries{special(app + QStringLiteral("socket"), 0140755)}
                              << specialFile(app + QStringLiteral("socket"));
    QTest::newRow("dot-dot") << Entries{file(QStringLiteral("Orvel.app/../../x"))}
                             << outside(QStringLiteral("Orvel.app/../../x"));
    QTest::newRow("absolute") << Entries{file(QStringLiteral("/tmp/x"))} << outside(QStringLiteral("/tmp/x"));
  }

  void refusesWhatCouldLandOutsideOrTwice() {
    QFETCH(Entries, entries);
    QFETCH(QString, reason);
    QBuffer archive;
    archive.setData(TestZip::build(entries));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(ArchiveGuard::refusal(archive).value_or(QString()), reason);
  }

  // Zip bombs: what the entries declare they unpack to may add up to 4 times the archive and 64 MiB.
  void capsTheUnpackedSize_data() {
    QTest::addColumn<bool>("zip64Size");
    QTest::addColumn<qint64>("overTheCap");
    QTest::newRow("at the cap") << false << qint64(0);
    QTest::newRow("one byte over") << false << qint64(1);
    QTest::newRow("at the cap, sizes in zip64 fields") << true << qint64(0);
    QTest::newRow("one byte over, sizes in zip64 fields") << true << qint64(1);
  }

  void capsTheUnpackedSize() {
    QFETCH(bool, zip64Size);
    QFETCH(qint64, overTheCap);
    const Entries first{file(QStringLiteral("Orvel.app/a"), 1000, zip64Size)};
    const TestZip::Entry sizedLast = file(QStringLiteral("Orvel.app/b"), 0, zip64Size);
    const qint64 cap = fillingTheCap(first, sizedLast);
    // The first entry declares 1000, so the last one takes cap - 1000 and the total lands on the
    // cap; overTheCap then adds 0 or 1.
    const Entries entries =
        first + Entries{file(QStringLiteral("Orvel.app/b"), cap - 1000 + overTheCap, zip64Size)};
    QBuffer archive;
    archive.setData(TestZip::build(entries));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    // The cap came from an archive whose last entry declared 0. This proves that the one under
    // test has the same length, so the cap holds for it too.
    QCOMPARE(archive.size(), TestZip::build(first + Entries{sizedLast}).size());
    QCOMPARE(ArchiveGuard::refusal(archive).value_or(QString()),
             overTheCap ? QStringLiteral("the archive unpacks to more than %1 bytes").arg(cap) : QString());
  }

  void capsTheEntries_data() {
    QTest::addColumn<int>("count");
    // Both counts are past 65535, the most that the 16-bit entry count of a plain zip end record
    // can hold.
    QTest::newRow("at the cap") << 100'000;
    QTest::newRow("one over") << 100'001;
  }

  void capsTheEntries() {
    QFETCH(int, count);
    Entries entries;
    for (int i = 0; i < count; ++i) entries.append(file(QStringLiteral("Orvel.app/%1").arg(i)));
    QBuffer archive;
    archive.setData(TestZip::build(entries));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    ArchiveGuard::Listing listing;
    QCOMPARE(ArchiveGuard::refusal(archive, &listing).value_or(QString()),
             count > ArchiveGuard::kMaxEntries ? QStringLiteral("the archive has more than 100000 entries")
                                               : QString());
    if (count <= ArchiveGuard::kMaxEntries) {
      QCOMPARE(listing.entries, qint64(count));
      QCOMPARE(listing.declaredBytes, qint64(count));
    }
  }

  // The walk over an unpacked folder resolves each link as the system will, through the links laid
  // out before it, never by tidying its text first.
  void walkResolvesLinksAsTheSystemDoes_data() {
    QTest::addColumn<QStringList>("links");  // "name>target", made in this order
    QTest::addColumn<QString>("escaping");   // "": none
    // With a pointing to its own folder, the sixteen a/ go nowhere and the sixteen ../ climb out
    // of staging, up to the file system's root if it lies no deeper than that. Tidied as text the
    // two runs cancel and leave etc, which looks like a name inside.
    const QString loops = QStringLiteral("a/").repeated(16) + QStringLiteral("../").repeated(16) + "etc";
    QTest::newRow("a link to its own folder, then a chain through it")
        << QStringList{QStringLiteral("a>."), QStringLiteral("escape>") + loops} << QStringLiteral("escape");
    QTest::newRow("up out of a folder reached through a link")
        << QStringList{QStringLiteral("deep>d/e"), QStringLiteral("up>deep/../../..")}
        << QStringLiteral("up");
    // deep/.. is d and d/.. is staging, so the link ends at staging/d. Tidied as text,
    // deep/../../d would become ../d and seem to lead out.
    QTest::newRow("up from a folder reached through a link, still inside")
        << QStringList{QStringLiteral("deep>d/e"), QStringLiteral("up>deep/../../d")} << QString();
    // A loop has no real path, and the walk reports it as escaping.
    QTest::newRow("a link to itself") << QStringList{QStringLiteral("loop>loop")} << QStringLiteral("loop");
    QTest::newRow("absolute") << QStringList{QStringLiteral("etc>/etc")} << QStringLiteral("etc");
    QTest::newRow("into a sibling folder") << QStringList{QStringLiteral("d/e/up>../../d")} << QString();
  }

  void walkResolvesLinksAsTheSystemDoes() {
    QFETCH(QStringList, links);
    QFETCH(QString, escaping);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("staging"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/d/e")));
    for (const QString& link : links) {
      const QString name = link.section(QLatin1Char('>'), 0, 0);
      QVERIFY(QFile::link(link.section(QLatin1Char('>'), 1), root + QLatin1Char('/') + name));
    }
    const auto found = ArchiveGuard::escapingLink(root);
    QCOMPARE(found ? QDir(root).relativeFilePath(*found) : QString(), escaping);
    // What the system itself makes of each link agrees.
    for (const QString& link : links) {
      const QString name = link.section(QLatin1Char('>'), 0, 0);
      const QString real = realPath(root + QLatin1Char('/') + name);
      // A looping link has no real path and is passed over here. The root is made canonical
      // because the temporary folder may itself be reached through a link, and the slash keeps a
      // sibling such as staging2 from counting as inside.
      if (!real.isEmpty() && name == escaping)
        QVERIFY2(!real.startsWith(QFileInfo(root).canonicalFilePath() + QLatin1Char('/')), qPrintable(real));
      // An empty real path fails this too, so in a row where nothing escapes each link must lead
      // somewhere that exists.
      if (escaping.isEmpty()) QVERIFY(real.startsWith(QFileInfo(root).canonicalFilePath()));
    }
  }

  void unreadableArchives_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = TestZip::build({file(QStringLiteral("Orvel.app/a"))});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no end record") << QByteArray(100, 'z');
    // Keeps the bytes before the first directory record and the last 22, the length of an end
    // record with no comment. The end record then describes a directory that is gone.
    QTest::newRow("directory cut short") << good.left(good.indexOf("PK\x01\x02")) + good.right(22);
  }

  void unreadableArchives() {
    QFETCH(QByteArray, bytes);
    QBuffer archive(&bytes);
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(ArchiveGuard::refusal(archive).value_or(QString()),
             QStringLiteral("the archive is not readable"));
  }
};

QTEST_GUILESS_MAIN(ArchiveGuardTest)
#include "archive_guard_test.moc"
