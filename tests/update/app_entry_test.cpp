/*
 * Checks how an app's manifest entry is read from JSON: what a full entry yields, which optional
 * parts may have the wrong type without harm, and which sentence a rejected entry carries. The
 * tests start from one valid entry and change parts of it, so a failing row differs from an
 * acceptable document only in the value it names. The expected sentences are compared whole, so
 * rewording one in the reader means changing it here too.
 */
#include <nlohmann/json.hpp>

#include <QtTest>

#include "update/app_entry.h"
#include "update/manifest_exception.h"

namespace {

using Json = nlohmann::ordered_json;

// The hash is 64 hex digits and the size is positive, so this release passes the checks that the
// failure rows trip one at a time.
Json release() {
  return Json{{"version", "1.1.0"},
              {"build", 12},
              {"zip_url", "https://updates.varnet.test/orvel-12.zip"},
              {"zip_sha256", std::string(64, 'b')},
              {"zip_size", 2048},
              {"notes", "Faster lists."}};
}

Json entry() {
  return Json{{"bundle_id", "test.varnet.orvel"}, {"name", "Orvel"}, {"latest", release()}};
}

// Sets a value at a dotted key ("latest.zip_size"); a null value removes the key.
Json with(const QString& path, const Json& value) {
  Json document = entry();
  Json* target = &document;
  const QStringList parts = path.split(QLatin1Char('.'));
  // Stops at the parent of the last key: "latest.zip_size" takes one step into "latest", while
  // "latest" takes none and leaves the target at the root.
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) target = &(*target)[parts.at(i).toStdString()];
  if (value.is_null())
    target->erase(parts.last().toStdString());
  else
    (*target)[parts.last().toStdString()] = value;
  return document;
}

}  // namespace

// Lets whole JSON documents be a column of test data.
Q_DECLARE_METATYPE(Json)

class AppEntryTest final : public QObject {
  Q_OBJECT

 private slots:
  void readsAFullEntry() {
    Json document = entry();
    // Half the digits are upper case; the reader must hand the hash back in lower case.
    document["latest"]["zip_sha256"] = std::string(32, 'A') + std::string(32, 'f');
    document["minimum"] = Json{{"build", 11}, {"reason", "Security fix."}, {"set_by", "ops"}};
    // Elements that are not objects are passed over, so the text and the number vanish and builds
    // 9 and 10 remain in order. An object without a usable build is a failure instead, as a row
    // further down shows.
    document["withdrawn"] =
        Json::array({Json{{"build", 9}}, "skipped", 4, Json{{"build", 10}, {"reason", "Bad"}}});
    const AppEntry read = AppEntry::fromJson(document);
    QCOMPARE(read.bundleId, QStringLiteral("test.varnet.orvel"));
    QCOMPARE(read.latest.version, QStringLiteral("1.1.0"));
    QCOMPARE(read.latest.build, 12);
    QCOMPARE(read.latest.zipSize, 2048);
    QCOMPARE(read.latest.zipSha256, QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('f')));
    QCOMPARE(read.latest.notes, QStringLiteral("Faster lists."));
    QVERIFY(read.minimum);
    QCOMPARE(read.minimum->build, 11);
    QCOMPARE(read.minimum->reason, QStringLiteral("Security fix."));
    QCOMPARE(read.withdrawn.size(), 2);
    QCOMPARE(read.withdrawn.at(0).build, 9);
    QCOMPARE(read.withdrawn.at(0).reason, QString());
    QCOMPARE(read.withdrawn.at(1).reason, QStringLiteral("Bad"));
  }

  void lenientOptionalParts() {
    // An object where a list belongs reads as an empty list.
    Json document = with(QStringLiteral("withdrawn"), Json{{"build", 10}});
    document["minimum"] = "not an object";
    document["latest"]["notes"] = 42;
    const AppEntry read = AppEntry::fromJson(document);
    QVERIFY(read.withdrawn.isEmpty());
    QVERIFY(!read.minimum);
    QCOMPARE(read.latest.notes, QString());
  }

  void everyEntryFailureHasItsSentence_data() {
    QTest::addColumn<Json>("document");
    QTest::addColumn<QString>("message");
    // The sentence names only the last key, "zip_sha256" and not "latest.zip_sha256".
    const auto missing = [](const char* key) {
      return QStringLiteral("The manifest is missing \"%1\".").arg(key);
    };
    QTest::newRow("no latest") << with(QStringLiteral("latest"), nullptr)
                               << QStringLiteral("The app has no latest release.");
    QTest::newRow("latest an array") << with(QStringLiteral("latest"), Json::array())
                                     << QStringLiteral("The app has no latest release.");
    // An empty string counts as missing.
    QTest::newRow("empty bundle id") << with(QStringLiteral("bundle_id"), "") << missing("bundle_id");
    QTest::newRow("sha256 missing") << with(QStringLiteral("latest.zip_sha256"), nullptr)
                                    << missing("zip_sha256");
    QTest::newRow("sha256 of 63") << with(QStringLiteral("latest.zip_sha256"), std::string(63, 'a'))
                                  << QStringLiteral("The release has no valid sha256.");
    // In many regex dialects "$" also matches before a final newline, so a pattern anchored that
    // way would accept these 65 characters.
    QTest::newRow("sha256 of 64 and a final newline")
        << with(QStringLiteral("latest.zip_sha256"), std::string(64, 'a') + "\n")
        << QStringLiteral("The release has no valid sha256.");
    QTest::newRow("sha256 not hex") << with(QStringLiteral("latest.zip_sha256"), std::string(63, 'a') + "g")
                                    << QStringLiteral("The release has no valid sha256.");
    // Zero is a proper integer out of range, so it gets its own sentence; 10.5 and "2048" have the
    // wrong type and count as missing.
    QTest::newRow("size 0") << with(QStringLiteral("latest.zip_size"), 0)
                            << QStringLiteral("The release has no valid size.");
    QTest::newRow("size 10.5") << with(QStringLiteral("latest.zip_size"), 10.5) << missing("zip_size");
    QTest::newRow("size as text") << with(QStringLiteral("latest.zip_size"), "2048") << missing("zip_size");
    QTest::newRow("empty version") << with(QStringLiteral("latest.version"), "") << missing("version");
    // Parsed from text because the JSON library stores 10.0 and 1e1 as floating point; a whole
    // value is not enough, the number must be an integer.
    QTest::newRow("build 10.0") << with(QStringLiteral("latest.build"), Json::parse("10.0"))
                                << missing("build");
    QTest::newRow("build 1e1") << with(QStringLiteral("latest.build"), Json::parse("1e1"))
                               << missing("build");
    QTest::newRow("no zip url") << with(QStringLiteral("latest.zip_url"), nullptr) << missing("zip_url");
    // Leaving out "minimum" altogether is allowed, but one that is an object must carry a build.
    QTest::newRow("minimum without build")
        << with(QStringLiteral("minimum"), Json{{"reason", "x"}}) << missing("build");
    QTest::newRow("withdrawn element without build")
        << with(QStringLiteral("withdrawn"), Json::array({Json{{"build", "9"}}})) << missing("build");
  }

  void everyEntryFailureHasItsSentence() {
    QFETCH(Json, document);
    QFETCH(QString, message);
    try {
      // Only a normal return reaches QFAIL; an exception of another type is not caught below and
      // fails the row as well.
      AppEntry::fromJson(document);
      QFAIL("the entry was accepted");
    } catch (const ManifestException& e) {
      QCOMPARE(e.message(), message);
    }
  }
};

QTEST_GUILESS_MAIN(AppEntryTest)
#include "app_entry_test.moc"
