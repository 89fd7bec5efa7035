/*
 * Checks the class that hands out one key per identity string: the same key comes back until that
 * identity is settled, and after that a new one is made. The first test settles directly; the
 * second settles through an outcome, passed as an exception pointer, and reads from a table which
 * outcomes leave the key in place.
 */
#include <stdexcept>

#include <QRegularExpression>
#include <QTest>

#include "core/api_exception.h"
#include "core/idempotency_keys.h"

class IdempotencyKeysTest final : public QObject {
  Q_OBJECT

 private slots:
  void keysHoldUntilSettled() {
    IdempotencyKeys keys;
    const QString first = keys.keyFor(QStringLiteral("dev-1|7|suspend|reason"));
    QCOMPARE(first.size(), 36);
    // The pattern is a lower-case version 4 UUID: the third group starts with 4, the fourth with
    // 8, 9, a or b.
    QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral(
                                   "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
                .match(first)
                .hasMatch());
    QVERIFY(keys.holds(QStringLiteral("dev-1|7|suspend|reason")));
    QCOMPARE(keys.keyFor(QStringLiteral("dev-1|7|suspend|reason")), first);
    // The whole string counts, so a different reason alone gets a different key.
    QVERIFY(keys.keyFor(QStringLiteral("dev-1|7|suspend|other reason")) != first);
    keys.settle(QStringLiteral("dev-1|7|suspend|reason"));
    QVERIFY(!keys.holds(QStringLiteral("dev-1|7|suspend|reason")));
    QVERIFY(keys.keyFor(QStringLiteral("dev-1|7|suspend|reason")) != first);
  }

  void outcomeDecidesWhetherTheKeyStays_data() {
    QTest::addColumn<int>("failure");  // -1: none, 0: not the service's answer, else a status code
    QTest::addColumn<bool>("kept");
    QTest::newRow("success") << -1 << false;
    QTest::newRow("refused as stale") << ApiException::kFailedPrecondition << false;
    QTest::newRow("refused as denied") << ApiException::kPermissionDenied << false;
    QTest::newRow("unavailable") << ApiException::kUnavailable << true;
    QTest::newRow("deadline exceeded") << ApiException::kDeadlineExceeded << true;
    QTest::newRow("not an answer of the service") << 0 << true;
  }
  void outcomeDecidesWhetherTheKeyStays() {
    QFETCH(int, failure);
    QFETCH(bool, kept);
    IdempotencyKeys keys;
    const QString identity = QStringLiteral("dev-1|7|suspend|reason");
    const QString key = keys.keyFor(identity);
    // Stays null for -1, which means success.
    std::exception_ptr thrown;
    if (failure == 0) thrown = std::make_exception_ptr(std::runtime_error("lost"));
    if (failure > 0) thrown = std::make_exception_ptr(ApiException(failure, QStringLiteral("no")));
    keys.settleAfter(identity, thrown);
    QCOMPARE(keys.holds(identity), kept);
    // Holding some key is not enough: a retry has to get the very same one.
    if (kept) QCOMPARE(keys.keyFor(identity), key);
  }
};

QTEST_GUILESS_MAIN(IdempotencyKeysTest)
#include "idempotency_keys_test.moc"
