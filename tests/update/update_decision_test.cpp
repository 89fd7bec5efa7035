/*
 * Checks how an app entry, a server minimum and a refusal combine into one update decision for
 * build 10, and how an identity is written as text. Each row of decide_data gives the three
 * inputs, then the expected need, message and offered build; decide runs once per row. Where
 * several inputs demand an update, the rows fix which one supplies the message: the manifest's
 * word comes before the server minimum, and that before the refusal.
 */
#include <QtTest>

#include "update/test_identity.h"
#include "update/update_decision.h"

namespace {

// The parts of an entry that the rows vary. The defaults describe a store whose latest is the
// running build 10, so a row names just what differs.
struct EntryShape {
  qint64 latest = 10;
  std::optional<qint64> minimum = std::nullopt;
  QString minimumReason = {};
  QList<Withdrawn> withdrawn = {};
};

// Derives the version from the build, so latest 12 becomes "1.12.0". The minimum stays unset
// unless the shape gives one, and minimumReason is then ignored.
AppEntry entryOf(const EntryShape& shape) {
  AppEntry entry;
  entry.bundleId = testBundleId();
  entry.latest.version = QStringLiteral("1.%1.0").arg(shape.latest);
  entry.latest.build = shape.latest;
  if (shape.minimum) entry.minimum = MinimumBuild{.build = *shape.minimum, .reason = shape.minimumReason};
  entry.withdrawn = shape.withdrawn;
  return entry;
}

}  // namespace

using OptionalEntry = std::optional<AppEntry>;
using OptionalBuild = std::optional<qint64>;
using OptionalText = std::optional<QString>;
// QTest columns carry their values in a QVariant, which needs these types declared; the aliases
// give the macro a name without template brackets.
Q_DECLARE_METATYPE(OptionalEntry)
Q_DECLARE_METATYPE(OptionalBuild)
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(UpdateNeed)

class UpdateDecisionTest final : public QObject {
  Q_OBJECT

 private slots:
  void identityTexts() {
    QCOMPARE(testIdentity().label(), QStringLiteral("Version 1.0.0 Beta (10)"));
    QCOMPARE(testIdentity().header(), QStringLiteral("orvel/1.0.0+10"));
    // The program's own identity must match the test identity in version, build and channel, so
    // raising any of them means changing these two texts.
    QCOMPARE(AppIdentity::program().label(), QStringLiteral("Version 1.0.0 Beta (10)"));
    QCOMPARE(AppIdentity::program().header(), QStringLiteral("orvel/1.0.0+10"));
  }

  void decide_data() {
    QTest::addColumn<OptionalEntry>("entry");
    QTest::addColumn<OptionalBuild>("serverMinimum");
    QTest::addColumn<OptionalText>("refusal");
    QTest::addColumn<UpdateNeed>("need");
    QTest::addColumn<QString>("message");
    QTest::addColumn<OptionalBuild>("release");

    const OptionalBuild none;
    const OptionalText noText;
    QTest::newRow("nothing known") << OptionalEntry() << none << noText << UpdateNeed::None << QString()
                                   << none;
    QTest::newRow("latest equals this build")
        << OptionalEntry(entryOf({.latest = 10})) << none << noText << UpdateNeed::None << QString() << none;
    QTest::newRow("newer release") << OptionalEntry(entryOf({.latest = 12})) << none << noText
                                   << UpdateNeed::Optional << QString() << OptionalBuild(12);
    // The manifest's reason wins over both the server minimum 20 and the refusal. Build 11 is
    // still offered, being newer than 10, although it is below the minimum of 12.
    QTest::newRow("manifest minimum with its reason")
        << OptionalEntry(entryOf({.latest = 11, .minimum = 12, .minimumReason = QStringLiteral("Too old.")}))
        << OptionalBuild(20) << OptionalText(QStringLiteral("refused")) << UpdateNeed::Mandatory
        << QStringLiteral("Too old.") << OptionalBuild(11);
    // Mandatory with nothing to offer: 10 is below the minimum 12, but the latest build is 10 too.
    QTest::newRow("manifest minimum without reason")
        << OptionalEntry(entryOf({.latest = 10, .minimum = 12})) << none << noText << UpdateNeed::Mandatory
        << QStringLiteral("This version is no longer supported (build 10, minimum 12).") << none;
    QTest::newRow("manifest minimum equal to this build")
        << OptionalEntry(entryOf({.latest = 10, .minimum = 10})) << none << noText << UpdateNeed::None
        << QString() << none;
    // The withdrawal of build 10 outranks the server minimum 30, and an empty reason gives the
    // standard sentence.
    QTest::newRow("withdrawn without reasons")
        << OptionalEntry(entryOf(
               {.latest = 12,
                .withdrawn = {Withdrawn{.build = 9, .reason = {}}, Withdrawn{.build = 10, .reason = {}}}}))
        << OptionalBuild(30) << noText << UpdateNeed::Mandatory
        << QStringLiteral("This version (build 10) has been withdrawn.") << OptionalBuild(12);
    QTest::newRow("withdrawn, first matching reason")
        << OptionalEntry(
               entryOf({.latest = 10,
                        .withdrawn = {Withdrawn{.build = 10, .reason = QStringLiteral("Data loss.")},
                                      Withdrawn{.build = 10, .reason = QStringLiteral("Later.")}}}))
        << none << noText << UpdateNeed::Mandatory << QStringLiteral("Data loss.") << none;
    // 11 is above 10, so the server minimum applies and its sentence replaces the refusal text.
    QTest::newRow("server minimum") << OptionalEntry(entryOf({.latest = 12})) << OptionalBuild(11)
                                    << OptionalText(QStringLiteral("ignored")) << UpdateNeed::Mandatory
                                    << QStringLiteral(
                                           "The server requires build 11 or newer (this is build 10).")
                                    << OptionalBuild(12);
    QTest::newRow("server minimum not above")
        << OptionalEntry() << OptionalBuild(10) << noText << UpdateNeed::None << QString() << none;
    QTest::newRow("refusal text") << OptionalEntry() << none << OptionalText(QStringLiteral("Please update"))
                                  << UpdateNeed::Mandatory << QStringLiteral("Please update") << none;
    // A refusal that is present but empty still counts as one; only an unset optional means that
    // the server did not refuse.
    QTest::newRow("empty refusal") << OptionalEntry(entryOf({.latest = 12})) << none
                                   << OptionalText(QString()) << UpdateNeed::Mandatory
                                   << QStringLiteral("The server refused this version.") << OptionalBuild(12);
  }

  void decide() {
    QFETCH(OptionalEntry, entry);
    QFETCH(OptionalBuild, serverMinimum);
    QFETCH(OptionalText, refusal);
    QFETCH(UpdateNeed, need);
    QFETCH(QString, message);
    QFETCH(OptionalBuild, release);
    const UpdateDecision decision = UpdateDecision::decide(testIdentity(), entry, serverMinimum, refusal);
    QCOMPARE(decision.need, need);
    QCOMPARE(decision.message, message);
    // Compared first because a failed QCOMPARE leaves the function, so the next line never reads a
    // release that is not there.
    QCOMPARE(decision.release.has_value(), release.has_value());
    if (release) QCOMPARE(decision.release->build, *release);
  }
};

// Gives the test a main with a QCoreApplication and no GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UpdateDecisionTest)
#include "update_decision_test.moc"
