#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDeadlineTimer>
#include <QTest>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/device_watch.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/controlled_backend.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/live_chip.h"

namespace devices_rig {

namespace v1 = varnet::activation::v1;

// One signed-in console session against the service.
struct Console {
  // Without a keepalive, the build's.
  explicit Console(DevServiceProcess& service, std::optional<UpdateChannel::Keepalive> keepalive = {}) {
    GrpcBackend::Options options = devServiceBackendOptions(service);
    if (keepalive) options.activationKeepalive = *keepalive;
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(), options);
    auth = std::make_unique<CountingAuth>(backend->auth());
    session.setAuth(auth.get());
    // Tried until it lands: the service may be reopening its port.
    signInWhenReady(session, *auth, QStringLiteral("demo-b"), QStringLiteral("anvik"));
  }

  // A write that the service may refuse while its port is being reopened: tried until it lands.
  bool suspend(const v1::Device& device, bool resume = false) {
    for (QDeadlineTimer limit(15'000); !limit.hasExpired(); QTest::qWait(100)) {
      const auto current = settle(backend->activation()->getDevice(QString::fromStdString(device.id())));
      if (!current.value) continue;
      const DeviceWriteArgs args{.deviceId = QString::fromStdString(device.id()),
                                 .expectedVersion = current.value->version(),
                                 .reason = QStringLiteral("integration"),
                                 .idempotencyKey = {}};
      const auto done = settle(resume ? backend->activation()->resumeDevice(args)
                                      : backend->activation()->suspendDevice(args));
      if (done.value) return true;
    }
    return false;
  }

  Session session;
  std::unique_ptr<GrpcBackend> backend;
  std::unique_ptr<CountingAuth> auth;
};

// The devices screen of one console, seen through the test's decorator.
struct ScreenRig {
  explicit ScreenRig(DevServiceProcess& service, std::optional<UpdateChannel::Keepalive> keepalive = {})
      : console(service, keepalive), controlled(console.backend.get()) {
    screen = std::make_unique<DevicesScreen>(AppContext{.session = &console.session,
                                                        .serviceMode = &mode,
                                                        .backend = &controlled,
                                                        .navigation = &navigation,
                                                        .pages = &pages});
    screen->resize(1000, 800);
    screen->show();
  }
  QString live() const { return chip().label; }
  const ToneChip::Options& chip() const {
    return screen->findChild<LiveChip*>(QStringLiteral("devices-live"))->options();
  }
  ControlledActivation& api() { return controlled.activationApi; }
  const v1::Device* row(int i) const { return screen->model()->deviceAt(i); }

  Console console;
  ControlledBackend controlled;
  ServiceMode mode;
  ShellNavigation navigation{&console.session};
  PageStack pages;
  std::unique_ptr<DevicesScreen> screen;
};

// Every event the service keeps for the operator, read by a watch of its own from the start and
// still growing while the service goes on.
struct History {
  explicit History(Console& console) : watch(console.backend->activation()->watchDevices(0)) {
    QObject::connect(watch.get(), &DeviceWatch::received, watch.get(),
                     [this](const v1::DeviceEvent& event, qint64 count) { seen.take(event, count); });
  }
  std::unique_ptr<DeviceWatch> watch;
  WatchedEvents seen;
};

}  // namespace devices_rig
