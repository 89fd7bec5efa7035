/*
 * Pins down how DeviceWatchBacklog merges waiting device events: which pairs may merge, what a
 * batch looks like after a run of pushes, and that a take starts afresh. deviceEvent() builds the
 * input and described() turns a batch into short words, so each expected result reads as a list of
 * strings. The tables pair the events pushed with those words.
 */
#include <QTest>

#include "api/device_watch_backlog.h"

namespace av1 = varnet::activation::v1;

namespace {

// The defaults describe one active device of one account, so a row spells out only what differs
// from them.
av1::DeviceEvent deviceEvent(const std::string& id, qint64 seq,
                             av1::DeviceStatus status = av1::DEVICE_STATUS_ACTIVE,
                             const std::string& account = "acct-1",
                             const std::string& kind = "device.updated") {
  av1::DeviceEvent out;
  out.set_seq(seq);
  out.set_kind(kind);
  // An empty id leaves the device field unset altogether, which is the case of an event without a
  // record.
  if (!id.empty()) {
    out.mutable_device()->set_id(id);
    out.mutable_device()->set_status(status);
    out.mutable_device()->set_account_id(account);
    // The version repeats the seq so that described() can tell whether a merged event took its
    // record and its seq from the same push.
    out.mutable_device()->set_version(seq);
  }
  return out;
}

// What a batch holds, one word per item: "opened", "end", or device:seq*count.
QStringList described(const DeviceWatchBacklog::Batch& batch) {
  QStringList out;
  for (const DeviceWatch::Item& item : batch) {
    // The count is the number of pushes behind an item: seqs 1, 2 and 3 of device "a" merged into
    // one read "a:3*3". An event without a device has an empty id and reads ":1*1".
    if (const auto* merged = std::get_if<DeviceWatch::Event>(&item)) {
      out.append(QStringLiteral("%1:%2*%3")
                     .arg(QString::fromStdString(merged->event.device().id()))
                     .arg(merged->event.seq())
                     .arg(merged->count));
      // The record is the event's own, never a mix.
      if (merged->event.has_device() && merged->event.device().version() != merged->event.seq())
        out.append(QStringLiteral("mixed record"));
    } else if (std::holds_alternative<DeviceWatch::Opened>(item)) {
      out.append(QStringLiteral("opened"));
    } else {
      out.append(QStringLiteral("end"));
    }
  }
  return out;
}

}  // namespace

// QTest keeps column values by meta type, so the event type must be declared to it; that also
// covers the std::vector of events used below.
Q_DECLARE_METATYPE(av1::DeviceEvent)

class DeviceWatchBacklogTest final : public QObject {
  Q_OBJECT

 private slots:
  // Each row asks about one ordered pair. The first two may merge; every later row changes one
  // condition that must keep the events apart.
  void supersedes_data() {
    QTest::addColumn<av1::DeviceEvent>("older");
    QTest::addColumn<av1::DeviceEvent>("newer");
    QTest::addColumn<bool>("merges");
    QTest::newRow("same device, same status and account")
        << deviceEvent("d1", 1) << deviceEvent("d1", 2) << true;
    // The kind names the change; the newer record holds the older one's.
    QTest::newRow("another kind") << deviceEvent("d1", 1, av1::DEVICE_STATUS_ACTIVE, "acct-1", "push.retry")
                                  << deviceEvent("d1", 5, av1::DEVICE_STATUS_ACTIVE, "acct-1", "push.synced")
                                  << true;
    QTest::newRow("another device") << deviceEvent("d1", 1) << deviceEvent("d2", 2) << false;
    // The list takes a row out of a filtered view and puts it back at the top.
    QTest::newRow("another status") << deviceEvent("d1", 1)
                                    << deviceEvent("d1", 2, av1::DEVICE_STATUS_SUSPENDED) << false;
    // A removal is a change of status too, so the earlier event must still be delivered on its
    // own.
    QTest::newRow("removed") << deviceEvent("d1", 1) << deviceEvent("d1", 2, av1::DEVICE_STATUS_REMOVED)
                             << false;
    QTest::newRow("another account") << deviceEvent("d1", 1)
                                     << deviceEvent("d1", 2, av1::DEVICE_STATUS_ACTIVE, "acct-2") << false;
    // A late event with a lower seq must not replace newer data.
    QTest::newRow("older seq") << deviceEvent("d1", 7) << deviceEvent("d1", 6) << false;
    // An equal seq is not newer, so a repeated event does not merge either.
    QTest::newRow("same seq") << deviceEvent("d1", 7) << deviceEvent("d1", 7) << false;
    // Two missing ids are equal as text, yet they do not name the same device.
    QTest::newRow("no device") << deviceEvent("", 1) << deviceEvent("", 2) << false;
  }

  void supersedes() {
    QFETCH(av1::DeviceEvent, older);
    QFETCH(av1::DeviceEvent, newer);
    QFETCH(bool, merges);
    QCOMPARE(DeviceWatchBacklog::supersedes(older, newer), merges);
  }

  // The expected words are in delivery order. In "interleaved devices", a:3 absorbs a:1 and moves
  // behind b:2, c:4 is added, and b:5 then absorbs b:2, which leaves a:3*2, c:4*1 and b:5*2.
  void pushMergesOnlyWhatSupersedes_data() {
    QTest::addColumn<std::vector<av1::DeviceEvent>>("events");
    QTest::addColumn<QStringList>("batch");
    QTest::newRow("one device") << std::vector{deviceEvent("a", 1), deviceEvent("a", 2), deviceEvent("a", 3)}
                                << QStringList{"opened", "a:3*3", "end"};
    // The merged event takes the newest one's place, so the seqs handed over still increase.
    QTest::newRow("interleaved devices")
        << std::vector{deviceEvent("a", 1), deviceEvent("b", 2), deviceEvent("a", 3), deviceEvent("c", 4),
                       deviceEvent("b", 5)}
        << QStringList{"opened", "a:3*2", "c:4*1", "b:5*2", "end"};
    // At most one event per device and status: a device going back and forth keeps two.
    QTest::newRow("status back and forth")
        << std::vector{deviceEvent("a", 1), deviceEvent("a", 2, av1::DEVICE_STATUS_SUSPENDED),
                       deviceEvent("a", 3), deviceEvent("a", 4, av1::DEVICE_STATUS_SUSPENDED),
                       deviceEvent("a", 5)}
        << QStringList{"opened", "a:4*2", "a:5*3", "end"};
    // Nothing links events without a device, so both stay, each with a count of 1.
    QTest::newRow("no device id") << std::vector{deviceEvent("", 1), deviceEvent("", 2)}
                                  << QStringList{"opened", ":1*1", ":2*1", "end"};
    // Seq 4 cannot supersede 5 and is kept as an item of its own. Seq 6 then merges with 4, the
    // latest one waiting, and not with 5, hence a:5*1 followed by a:6*2.
    QTest::newRow("out of order") << std::vector{deviceEvent("a", 5), deviceEvent("a", 4),
                                                 deviceEvent("a", 6)}
                                  << QStringList{"opened", "a:5*1", "a:6*2", "end"};
  }

  void pushMergesOnlyWhatSupersedes() {
    QFETCH(std::vector<av1::DeviceEvent>, events);
    QFETCH(QStringList, batch);
    DeviceWatchBacklog backlog;
    // Opened and End enclose the events to show that they keep their places and are not merged
    // away.
    backlog.push(DeviceWatch::Opened{});
    for (const av1::DeviceEvent& one : events) backlog.push(one);
    backlog.push(DeviceWatch::End{});
    // The size is read before the take and counts items after merging, with the two markers
    // included: three pushes for one device give 3, not 5.
    QCOMPARE(backlog.size(), std::size_t(batch.size()));
    QCOMPARE(described(backlog.take()), batch);
    // Taking the batch must also leave the backlog empty.
    QVERIFY(backlog.empty());
  }

  // After a take, nothing that was handed over is merged into again.
  void takeStartsOver() {
    DeviceWatchBacklog backlog;
    backlog.push(deviceEvent("a", 1));
    backlog.push(deviceEvent("a", 2));
    QCOMPARE(described(backlog.take()), (QStringList{"a:2*2"}));
    // Seq 3 would supersede seq 2 if that were still waiting. A count of 1 shows that the count
    // starts again and that the batch already taken plays no part.
    backlog.push(deviceEvent("a", 3));
    QCOMPARE(described(backlog.take()), (QStringList{"a:3*1"}));
  }
};

// The tests need no window system, so the main function without a GUI is enough. The .moc include
// after it supplies the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(DeviceWatchBacklogTest)
#include "device_watch_backlog_test.moc"
