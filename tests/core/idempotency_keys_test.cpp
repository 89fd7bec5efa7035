/*
 * Checks that one request text gets one random UUID, which is repeated until that text is settled
 * and then replaced by a new one.
 */
#include <QRegularExpression>
#include <QTest>

#include "core/idempotency_keys.h"

class IdempotencyKeysTest final : public QObject {
  Q_OBJECT

 private slots:
  void keysHoldUntilSettled() {
    IdempotencyKeys keys;
    const QString first = keys.keyFor(QStringLiteral("dev-1|7|suspend|reason"));
    QCOMPARE(first.size(), 36);
    QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral(
                                   "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
                .match(first)
                .hasMatch());
    QVERIFY(keys.holds(QStringLiteral("dev-1|7|suspend|reason")));
    QCOMPARE(keys.keyFor(QStringLiteral("dev-1|7|suspend|reason")), first);
    // The two texts differ only in their last part, so the key must depend on the whole text and
    // not just on what comes before.
    QVERIFY(keys.keyFor(QStringLiteral("dev-1|7|suspend|other reason")) != first);
    keys.settle(QStringLiteral("dev-1|7|suspend|reason"));
    QVERIFY(!keys.holds(QStringLiteral("dev-1|7|suspend|reason")));
    QVERIFY(keys.keyFor(QStringLiteral("dev-1|7|suspend|reason")) != first);
  }
};

QTEST_GUILESS_MAIN(IdempotencyKeysTest)
#include "idempotency_keys_test.moc"
