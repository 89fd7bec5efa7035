/*
 * Table-driven checks of the functions that turn timestamps, durations, enum values, package sets
 * and hashes into display text. A method ending in _data fills the rows and its namesake runs once
 * per row. Ages are measured against a fixed moment passed in as an argument, except in one test
 * that uses the real clock. Absolute times depend on the TZ variable, which is state of the whole
 * process, so cleanup sets it back to UTC.
 */
#include <chrono>
#include <ctime>
#include <limits>

#include <QFile>
#include <QObject>
#include <QTest>

#include "ui/format/format.h"

namespace av1 = varnet::activation::v1;
using google::protobuf::Timestamp;
using namespace std::chrono_literals;

namespace {

// Not on a whole second, so the microsecond arithmetic is exercised.
constexpr qint64 kNowMicros = 1'741'356'309'250'000;

// The conversion from microseconds is implicit and so compiles only where the system clock ticks
// in microseconds or finer.
std::chrono::system_clock::time_point now() {
  return std::chrono::system_clock::time_point(std::chrono::microseconds(kNowMicros));
}

// Splits microseconds into the protobuf form, where nanos count forward from the second and stay
// non-negative even before the epoch.
Timestamp timestampAt(qint64 micros) {
  Timestamp ts;
  qint64 seconds = micros / 1'000'000;
  qint64 rest = micros % 1'000'000;
  // C++ division truncates toward zero, so a negative remainder has to borrow a second. For -1 the
  // split gives 0 and -1, which becomes second -1 with 999,999 microseconds.
  if (rest < 0) {
    seconds -= 1;
    rest += 1'000'000;
  }
  ts.set_seconds(seconds);
  // At most 999,999 * 1000 = 999,999,000, which fits an int.
  ts.set_nanos(static_cast<int>(rest * 1000));
  return ts;
}

// Stores both values as given, without normalising, so tests can build timestamps that timestampAt
// would never produce.
Timestamp timestamp(qint64 seconds, int nanos = 0) {
  Timestamp ts;
  ts.set_seconds(seconds);
  ts.set_nanos(nanos);
  return ts;
}

// Changing the variable is not enough: tzset makes the C library read it again, and without it
// conversions could go on using the previous zone.
void useTimeZone(const char* zone) {
  qputenv("TZ", zone);
  tzset();
}

}  // namespace

class FormatTest final : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests, and a failure here keeps them from running. Without zone
  // data the Berlin and New York rows would fail with puzzling hour differences instead of this
  // message.
  void initTestCase() {
    QVERIFY2(QFile::exists("/usr/share/zoneinfo/Europe/Berlin"), "time zone data is needed");
  }

  // Qt Test calls this after each test and after each data row, so a zone set by one row cannot
  // leak into the next.
  void cleanup() { useTimeZone("UTC"); }

  // The rows sit on both sides of each change of unit: seconds below 60 s, minutes below 60 min,
  // hours below 48 h, then days. Values are cut and not rounded, so 71 h is still 2 d.
  void fmtAgo_data() {
    QTest::addColumn<qint64>("ageMicros");
    QTest::addColumn<QString>("expected");
    const qint64 s = 1'000'000;
    const qint64 min = 60 * s;
    const qint64 h = 60 * min;
    QTest::newRow("now") << qint64(0) << "0s ago";
    QTest::newRow("42 s") << 42 * s << "42s ago";
    QTest::newRow("59.999999 s") << 60 * s - 1 << "59s ago";
    QTest::newRow("60 s") << 60 * s << "1 min ago";
    QTest::newRow("5 min 59 s") << 5 * min + 59 * s << "5 min ago";
    QTest::newRow("59 min 59 s") << 59 * min + 59 * s << "59 min ago";
    QTest::newRow("60 min") << 60 * min << "1 h ago";
    QTest::newRow("47 h 59 min") << 47 * h + 59 * min << "47 h ago";
    QTest::newRow("48 h") << 48 * h << "2 d ago";
    QTest::newRow("71 h") << 71 * h << "2 d ago";
    QTest::newRow("72 h") << 72 * h << "3 d ago";
    QTest::newRow("400 days") << 400 * 24 * h << "400 d ago";
    // Minus half a second is cut toward zero; rounding down would give -1s.
    QTest::newRow("0.5 s ahead truncates to zero") << -s / 2 << "0s ago";
    QTest::newRow("3 s ahead") << -3 * s << "-3s ago";
    // Future times never move on to larger units: 48 * 3600 = 172,800 seconds.
    QTest::newRow("2 days ahead stays in seconds") << -48 * h << "-172800s ago";
  }

  void fmtAgo() {
    QFETCH(qint64, ageMicros);
    QFETCH(QString, expected);
    // The leading :: is needed because the test method of the same name hides the free function. A
    // negative age puts the timestamp after now().
    QCOMPARE(::fmtAgo(timestampAt(kNowMicros - ageMicros), now()), expected);
  }

  void fmtAgoOfTheRealClock() {
    const auto current = std::chrono::system_clock::now();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(current.time_since_epoch()).count();
    // Leaves out the second argument, so the function takes the current time itself. The whole
    // minute unit gives slack: the text stays the same until almost another minute has passed.
    QCOMPARE(::fmtAgo(timestampAt(micros - 10 * 60'000'000LL)), QString("10 min ago"));
  }

  // Parts of a second are dropped, and minutes keep counting past the hour, so 3660 s gives 61:00.
  // Zero still reads 0:00, while a single microsecond below it is already expired.
  void fmtCountdown_data() {
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("1 us") << qint64(1) << "0:00";
    QTest::newRow("59.9 s") << qint64(59'900'000) << "0:59";
    QTest::newRow("65 s") << qint64(65'000'000) << "1:05";
    QTest::newRow("4 min 5 s") << qint64(245'000'000) << "4:05";
    QTest::newRow("12 min 30 s") << qint64(750'000'000) << "12:30";
    QTest::newRow("61 min") << qint64(3'660'000'000) << "61:00";
    QTest::newRow("-1 us") << qint64(-1) << "expired";
    QTest::newRow("-5 min") << qint64(-300'000'000) << "expired";
  }

  void fmtCountdown() {
    QFETCH(qint64, micros);
    QFETCH(QString, expected);
    QCOMPARE(::fmtCountdown(std::chrono::microseconds(micros)), expected);
  }

  // Each row feeds both fmtTs and fmtTime, so the last column is the clock part of the one before
  // it.
  void absoluteTimes_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("nanos");
    QTest::addColumn<QString>("dateTime");
    QTest::addColumn<QString>("time");
    // 2025-03-07 13:05:09 UTC, in winter time and (a day in July) in summer time.
    QTest::newRow("UTC") << QByteArray("UTC") << qint64(1741352709) << 0 << "2025-03-07 13:05:09"
                         << "13:05:09";
    QTest::newRow("Berlin, winter") << QByteArray("Europe/Berlin") << qint64(1741352709) << 0
                                    << "2025-03-07 14:05:09"
                                    << "14:05:09";
    QTest::newRow("Berlin, summer") << QByteArray("Europe/Berlin") << qint64(1751893509) << 0
                                    << "2025-07-07 15:05:09"
                                    << "15:05:09";
    // 04:00:00 UTC on 7 March, less five hours, falls on the previous date, so the date has to be
    // local as well as the time.
    QTest::newRow("New York, day before")
        << QByteArray("America/New_York") << qint64(1741320000) << 0 << "2025-03-06 23:00:00"
        << "23:00:00";
    QTest::newRow("nanoseconds never round up")
        << QByteArray("UTC") << qint64(1741352709) << 999'999'999 << "2025-03-07 13:05:09"
        << "13:05:09";
    // Second -1 plus half a second lies 0.5 s before the epoch; dropping the nanos must give
    // 23:59:59 and not midnight.
    QTest::newRow("before the epoch")
        << QByteArray("UTC") << qint64(-1) << 500'000'000 << "1969-12-31 23:59:59"
        << "23:59:59";
  }

  void absoluteTimes() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(int, nanos);
    QFETCH(QString, dateTime);
    QFETCH(QString, time);
    // Must come before the formatting calls, which read the zone in force at that moment.
    useTimeZone(zone.constData());
    QCOMPARE(fmtTs(timestamp(seconds, nanos)), dateTime);
    QCOMPARE(fmtTime(timestamp(seconds, nanos)), time);
  }

  void absentTimestamps() {
    // Zero seconds means absent whatever the nanos say, so a real time within the first second of
    // the epoch is shown as a dash too. One second to either side counts as present.
    for (const Timestamp& ts : {Timestamp(), timestamp(0, 999'999'999)}) {
      QVERIFY(!hasTs(ts));
      QCOMPARE(fmtTs(ts), QString("—"));
      QCOMPARE(fmtTime(ts), QString("—"));
      QCOMPARE(::fmtAgo(ts, now()), QString("never"));
    }
    QVERIFY(hasTs(timestamp(-1)));
    QVERIFY(hasTs(timestamp(1)));
  }

  void timestampsOutsideTheLegalRangeDoNotBreak() {
    // Seconds this large overflow 64 bits once multiplied into microseconds, so the age cannot be
    // worked out by plain scaling. Only the unit is checked: the far future stays in seconds and
    // the far past ends in days.
    const Timestamp far = timestamp(std::numeric_limits<qint64>::max(), 0);
    QVERIFY(!fmtTs(far).isEmpty());
    QVERIFY(::fmtAgo(far, now()).endsWith("s ago"));
    QVERIFY(::fmtAgo(timestamp(std::numeric_limits<qint64>::min() + 1), now()).endsWith(" d ago"));
  }

  // The first occurrence of the prefix is cut wherever it stands, then underscores become spaces
  // and letters become lower case. "A_X_A_Y" without its first "A_" is "X_A_Y", hence "x a y".
  void enumLabel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix at the start") << "ERROR_REASON_NO_SUCH_PAIRING"
                                         << "ERROR_REASON_"
                                         << "no such pairing";
    QTest::newRow("only the first occurrence") << "A_X_A_Y"
                                               << "A_"
                                               << "x a y";
    QTest::newRow("prefix inside") << "XPUSH_STATE_SYNCED"
                                   << "PUSH_STATE_"
                                   << "xsynced";
    QTest::newRow("prefix absent") << "DEVICE_STATUS_ACTIVE"
                                   << "PUSH_STATE_"
                                   << "device status active";
    QTest::newRow("empty name") << ""
                                << "PUSH_STATE_"
                                << "";
  }

  void enumLabel() {
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    QCOMPARE(::enumLabel(name.toStdString(), prefix.toStdString()), expected);
  }

  void enumerationLabels() {
    // The position in each list is the enum's numeric value, so the entries have to follow the
    // numbering of the service definition and not any other order.
    const QStringList statuses{"unspecified", "active", "suspended", "dormant", "removed", "revoked"};
    for (int i = 0; i < statuses.size(); ++i)
      QCOMPARE(statusLabel(static_cast<av1::DeviceStatus>(i)), statuses[i]);
    const QStringList pushes{"unspecified", "synced", "pending", "failed"};
    for (int i = 0; i < pushes.size(); ++i) QCOMPARE(pushLabel(static_cast<av1::PushState>(i)), pushes[i]);
    const QStringList latencies{"unspecified", "local", "regional", "distant"};
    for (int i = 0; i < latencies.size(); ++i)
      QCOMPARE(latencyLabel(static_cast<av1::LatencyClass>(i)), latencies[i]);
    const QStringList states{"unspecified", "proposed", "approved", "rejected", "expired"};
    for (int i = 0; i < states.size(); ++i)
      QCOMPARE(proposalStateLabel(static_cast<av1::ProposalState>(i)), states[i]);
    const QStringList reasons{"unspecified", "faulty", "lost", "stolen", "upgrade", "compromised"};
    for (int i = 0; i < reasons.size(); ++i)
      QCOMPARE(revokeReasonLabel(static_cast<av1::RevokeReason>(i)), reasons[i]);
    // A value from a newer service has no name; it must still not fail.
    QCOMPARE(statusLabel(static_cast<av1::DeviceStatus>(42)), QString());
  }

  void packageSet_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("addons");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << "" << QStringList() << "";
    QTest::newRow("base alone") << "basic" << QStringList() << "basic";
    // The add-ons are deliberately not in alphabetical order, so sorting them would fail this row.
    QTest::newRow("add-ons in stored order")
        << "basic" << QStringList{"sports", "movies"} << "basic +sports +movies";
  }

  void packageSet() {
    QFETCH(QString, base);
    QFETCH(QStringList, addons);
    QFETCH(QString, expected);
    av1::Device device;
    device.set_base_package(base.toStdString());
    for (const auto& addon : addons) device.add_addons(addon.toStdString());
    QCOMPARE(::packageSet(device), expected);
  }

  // Up to 24 characters pass unchanged. From 25 on the first 24 are kept and an ellipsis is added,
  // so a hash of 25 characters gains nothing in length by being cut.
  void shortHash_data() {
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("expected");
    const QString h24 = "0123456789abcdef01234567";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("24 characters") << h24 << h24;
    QTest::newRow("25 characters") << h24 + "8" << h24 + QChar(0x2026);
    QTest::newRow("64 characters") << h24 + h24 + "0123456789abcdef" << h24 + QChar(0x2026);
  }

  void shortHash() {
    QFETCH(QString, hash);
    QFETCH(QString, expected);
    QCOMPARE(::shortHash(hash), expected);
  }
};

QTEST_GUILESS_MAIN(FormatTest)
#include "format_test.moc"
