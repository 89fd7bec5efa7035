/*
 * Drives DeviceOrder and a plain QList of id and shown flag through the same random operations and
 * compares them at intervals, so the list serves as the specification. agrees() derives from the
 * list what each query must answer: rank, row, shown state, totals and iteration order. A second
 * test covers repeated ids, unknown ids and positions out of range.
 */
#include <random>

#include <QTest>

#include "ui/screens/devices/device_order.h"

// DeviceOrder against a plain list doing the same, over long random runs that cross many
// re-layouts of its array.
class DeviceOrderTest final : public QObject {
  Q_OBJECT

 private slots:
  // With choices 0 to 9, a weight of 6 gives 60% prepends and no appends at all, a weight of 1
  // gives 10% and 50%, and a weight of 3 gives 30% each. Removals and toggles stay at 20% each.
  void followsAPlainList_data() {
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("prependWeight");  // of 10: the rest appends, removes and toggles
    QTest::newRow("mostly events at the top") << 1 << 6;
    QTest::newRow("mostly pages at the end") << 2 << 1;
    QTest::newRow("balanced") << 3 << 3;
  }

  void followsAPlainList() {
    QFETCH(int, seed);
    QFETCH(int, prependWeight);
    // A fixed seed makes the same sequence on each run, so a failing step number can be reached
    // again.
    std::mt19937 random(static_cast<unsigned>(seed));
    DeviceOrder order;
    QList<std::pair<QString, bool>> plain;  // id, shown
    int nextId = 0;
    for (int step = 0; step < 20'000; ++step) {
      const int choice = static_cast<int>(random() % 10);
      const bool shown = random() % 4 != 0;
      // An empty list prepends whatever was drawn; the branches that pick a random position would
      // otherwise divide by a size of zero.
      if (choice < prependWeight || plain.isEmpty()) {
        const QString id = QString::number(nextId++);
        order.prepend(id, shown);
        plain.prepend({id, shown});
      } else if (choice < 6) {
        const QString id = QString::number(nextId++);
        order.append(id, shown);
        plain.append({id, shown});
      } else if (choice < 8) {
        const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(plain.size()));
        order.remove(plain[at].first);
        plain.removeAt(at);
      } else {
        const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(plain.size()));
        // The list is flipped first and its new value passed on, so both sides hold the same
        // state.
        plain[at].second = !plain[at].second;
        order.setShown(plain[at].first, plain[at].second);
      }
      // A comparison walks the whole list, so it is made at every 997th step (0, 997, up to
      // 19,940) and at the last one.
      if (step % 997 == 0 || step == 19'999)
        QVERIFY2(agrees(order, plain), qPrintable(QString::number(step)));
    }
  }

  // Adding an id that is already held changes neither its place nor its shown state, so the count
  // stays 1 although the second call says false. Positions outside the rows give an empty id, and
  // an unknown id has rank -1.
  void repeatedIdsAndUnknownIdsChangeNothing() {
    DeviceOrder order;
    order.append(QStringLiteral("a"), true);
    order.prepend(QStringLiteral("a"), false);
    order.remove(QStringLiteral("zz"));
    order.setShown(QStringLiteral("zz"), false);
    QCOMPARE(order.size(), 1);
    QCOMPARE(order.shownCount(), 1);
    QCOMPARE(order.rank(QStringLiteral("zz")), -1);
    QCOMPARE(order.idAt(1), QString());
    QCOMPARE(order.idAt(-1), QString());
    order.remove(QStringLiteral("a"));
    QCOMPARE(order.idAt(0), QString());
    QCOMPARE(order.shownCount(), 0);
  }

 private:
  // A rank is the number of shown entries before an id, and hidden ids have one too; a row exists
  // for shown ids alone. For a shown, b hidden, c shown, the ranks are 0, 1, 1 and the rows 0, -1,
  // 1.
  static bool agrees(const DeviceOrder& order, const QList<std::pair<QString, bool>>& plain) {
    if (order.size() != plain.size()) return false;
    int row = 0;
    for (const auto& [id, shown] : plain) {
      if (order.rank(id) != row || order.isShown(id) != shown) return false;
      if (shown) {
        if (order.idAt(row) != id || order.rowOf(id) != row) return false;
        ++row;
      } else if (order.rowOf(id) != -1) {
        return false;
      }
    }
    // forEach must visit hidden ids as well. value() gives an empty string past the end, so too
    // short a walk counts as a mismatch and not as an access out of range.
    QStringList held;
    order.forEach([&held](const QString& id) { held.append(id); });
    for (qsizetype i = 0; i < plain.size(); ++i)
      if (held.value(i) != plain[i].first) return false;
    return order.shownCount() == row;
  }
};

// Nothing here needs a display, so a core application is enough.
QTEST_GUILESS_MAIN(DeviceOrderTest)
#include "device_order_test.moc"
