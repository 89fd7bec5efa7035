#include <chrono>

#include <QTest>

#include <grpc/grpc.h>

#include "activation/v1/activation.pb.h"
#include "devices_screen_rig.h"
#include "grpc/device_watch_reader.h"
#include "grpc/update_channel.h"
#include "ui/screens/devices/device_watch_loop.h"

using namespace devices_rig;
using namespace std::chrono_literals;

// Long: eleven minutes of real time, since grpc's keepalive runs on its own clock. Not in the
// default test run (label "long"; ctest -L long runs it).
class IdleKeepaliveIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { grpc_init(); }
  void cleanupTestCase() {
    QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
    grpc_shutdown();
  }

  // The build's keepalive against a service that keeps a default gRPC server's ping policy (one
  // ping per 5 minutes without data, GOAWAY "too_many_pings" on the third strike): an idle watch
  // stays open past two pings, and still brings the next write.
  void defaultKeepaliveKeepsAnIdleWatchOpenAgainstADefaultServer() {
    QCOMPARE(UpdateChannel::Keepalive::ofBuild().time, std::chrono::milliseconds(300s));
    QCOMPARE(UpdateChannel::Keepalive::ofBuild().timeout, std::chrono::milliseconds(20s));
    DevServiceProcess service({QStringLiteral("--default-ping-policy")});
    QVERIFY2(service.waitReady(), service.log().constData());
    {
      ScreenRig rig(service);
      QTRY_COMPARE_WITH_TIMEOUT(rig.live(), QStringLiteral("LIVE"), 10'000);
      QDeadlineTimer idle(std::chrono::milliseconds(11min));
      while (!idle.hasExpired()) {
        QTest::qWait(5000);
        QCOMPARE(rig.live(), QStringLiteral("LIVE"));
        QCOMPARE(rig.api().watchCount(), 1);
      }
      QVERIFY(rig.api().endCodes.empty());

      Console other(service);
      const v1::Device target = *rig.row(0);
      QVERIFY(other.suspend(target));
      QTRY_VERIFY_WITH_TIMEOUT(rig.screen->model()->device(QString::fromStdString(target.id()))->status() ==
                                   v1::DEVICE_STATUS_SUSPENDED,
                               10'000);
      QCOMPARE(rig.api().watchCount(), 1);
      QCOMPARE(rig.screen->watchLoop()->eventCount(), qint64(1));
    }
    QTRY_COMPARE(DeviceWatchReader::openCount(), 0);
  }
};

QTEST_MAIN(IdleKeepaliveIntegrationTest)
#include "idle_keepalive_integration_test.moc"
