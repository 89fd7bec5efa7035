/*
 * Tests that DeviceWatch hands its signals over through the event loop, in order, and that ending
 * the watch silences whatever is still queued. Each test plays the source itself by calling
 * deliver(), complete() or fail(), then lets the event loop run and looks at what arrived.
 */
#include <memory>
#include <optional>

#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include "api/device_watch.h"

namespace av1 = varnet::activation::v1;

namespace {

av1::DeviceEvent eventNumbered(qint64 seq) {
  av1::DeviceEvent event;
  event.set_seq(seq);
  // The id follows the number: 7 gives "dev-7".
  event.mutable_device()->set_id("dev-" + std::to_string(seq));
  return event;
}

}  // namespace

class DeviceWatchTest final : public QObject {
  Q_OBJECT

 private slots:
  void eventsHandedOverBeforeConnectingStillArriveInOrder() {
    DeviceWatch watch;
    // Nobody is connected yet, so a signal emitted directly from deliver() would be lost.
    watch.deliver(eventNumbered(1));
    watch.deliver(eventNumbered(2));
    watch.complete();

    QList<qint64> seen;
    bool completedAfterEvents = false;
    connect(&watch, &DeviceWatch::received, this,
            [&seen](const av1::DeviceEvent& event) { seen.append(event.seq()); });
    // Samples the list at the moment of completion: if completed() overtook an event, the flag
    // would stay false and the wait below would time out.
    connect(&watch, &DeviceWatch::completed, this, [&] { completedAfterEvents = seen.size() == 2; });
    QSignalSpy failed(&watch, &DeviceWatch::failed);

    QTRY_VERIFY(completedAfterEvents);
    QCOMPARE(seen, (QList<qint64>{1, 2}));
    QCOMPARE(failed.count(), 0);
    QVERIFY(!watch.isActive());
  }

  void failureCarriesTheExceptionAndEndsTheWatch() {
    DeviceWatch watch;
    int cancellerCalls = 0;
    watch.setCanceller([&cancellerCalls] { ++cancellerCalls; });
    std::optional<ApiException> error;
    QSignalSpy failed(&watch, &DeviceWatch::failed);
    connect(&watch, &DeviceWatch::failed, this, [&error](const ApiException& e) { error = e; });
    QSignalSpy received(&watch, &DeviceWatch::received);
    QSignalSpy completed(&watch, &DeviceWatch::completed);

    // The first ending wins: the event, the completion and the second failure that follow must
    // leave no trace.
    watch.fail(ApiException(ApiException::kUnavailable, "Error connecting: refused"));
    watch.deliver(eventNumbered(7));
    watch.complete();
    watch.fail(ApiException(ApiException::kNotFound, "late"));

    QTRY_COMPARE(failed.count(), 1);
    // One more pass through the event loop gives a wrongly queued signal the chance to show before
    // the counts are compared.
    QCoreApplication::processEvents();
    QVERIFY(error);
    QCOMPARE(error->code(), ApiException::kUnavailable);
    QCOMPARE(error->message(), QString("Error connecting: refused"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(received.count(), 0);
    QCOMPARE(completed.count(), 0);
    // The stream already ended on its own: nothing left to stop.
    watch.cancel();
    QCOMPARE(cancellerCalls, 0);
  }

  void cancelSilencesEverythingAlreadyQueued() {
    DeviceWatch watch;
    int cancellerCalls = 0;
    watch.setCanceller([&cancellerCalls] { ++cancellerCalls; });
    QSignalSpy received(&watch, &DeviceWatch::received);
    QSignalSpy completed(&watch, &DeviceWatch::completed);

    watch.deliver(eventNumbered(1));
    watch.cancel();
    // A repeated cancel must not call the canceller again.
    watch.cancel();
    watch.deliver(eventNumbered(2));
    watch.complete();

    QCOMPARE(cancellerCalls, 1);
    QVERIFY(watch.isCancelled());
    // A marker queued after the watch's own work: once it ran, nothing more can come.
    bool drained = false;
    QMetaObject::invokeMethod(
        this, [&drained] { drained = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(drained);
    QCOMPARE(received.count(), 0);
    QCOMPARE(completed.count(), 0);
  }

  void cancelWhileAnEventIsBeingHandledStopsTheRest() {
    DeviceWatch watch;
    QList<qint64> seen;
    connect(&watch, &DeviceWatch::received, this, [&](const av1::DeviceEvent& event) {
      seen.append(event.seq());
      // Cancels from inside the handler of event 1, while event 2 has already been delivered to
      // the watch.
      watch.cancel();
    });
    watch.deliver(eventNumbered(1));
    watch.deliver(eventNumbered(2));
    QTRY_COMPARE(seen.size(), 1);
    // The wait above ends as soon as event 1 arrives; this pass is where event 2 would appear.
    QCoreApplication::processEvents();
    QCOMPARE(seen, (QList<qint64>{1}));
  }

  void destroyingTheWatchStopsTheSource() {
    int cancellerCalls = 0;
    bool signalAfterDeath = false;
    {
      auto watch = std::make_unique<DeviceWatch>();
      watch->setCanceller([&cancellerCalls] { ++cancellerCalls; });
      connect(watch.get(), &DeviceWatch::received, this, [&] { signalAfterDeath = true; });
      // Still pending when the scope ends, so the destructor has to drop it as well as call the
      // canceller.
      watch->deliver(eventNumbered(1));
    }
    QCOMPARE(cancellerCalls, 1);
    QCoreApplication::processEvents();
    QVERIFY(!signalAfterDeath);
  }
};

QTEST_GUILESS_MAIN(DeviceWatchTest)
#include "device_watch_test.moc"
