/*
 * Runs the pairings and activate pages against a service process started for each test, through
 * the real gRPC client. Console signs in, shows the list and works the widgets by key and mouse;
 * the tests then wait for the service's answers to reach the screens. One test follows a code from
 * its tile to a synced device. The other takes the gateway offline and expects a stale list and a
 * refused activation, then recovery once it is back.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <grpc/grpc.h>

#include "activation/v1/activation.pb.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/pressable.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/toast_host.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/pairings/pairing_tile.h"
#include "ui/screens/pairings/pairings_screen.h"

namespace v1 = varnet::activation::v1;
using namespace std::chrono_literals;

namespace {

// One signed-in console of demo-b with the pairings page at home, over the live client.
struct Console {
  explicit Console(DevServiceProcess& service) {
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(),
                                            devServiceBackendOptions(service));
    signInWhenReady(session, *backend->auth(), QStringLiteral("demo-b"), QStringLiteral("anvik"));
    pages = new PageStack;
    const AppContext context{
        .session = &session, .serviceMode = &mode, .backend = backend.get(), .pages = pages};
    // The short interval lets the list pick up changes in the service quickly, without the test
    // asking for a reload.
    pairings = new PairingsScreen(context, PairingsScreen::Options{.refreshInterval = 200ms});
    pages->setHome(pairings);
    host.setContent(pages);
    host.resize(900, 900);
    host.show();
  }

  // The first code still open for at least a minute.
  QString openCode() const {
    // Empty both before the first answer and when no code qualifies, so callers can simply poll
    // until it is not.
    if (!pairings->answer()) return {};
    for (const v1::PendingPairing& p : pairings->answer()->pairings()) {
      PairingTile* tile = pairings->tile(QString::fromStdString(p.code()));
      // The spare minute keeps the code from expiring while the test fills in and submits the
      // form.
      if (tile && tile->countdown().remaining > 60s) return tile->code();
    }
    return {};
  }

  // Opens the code's tile and fills in the activate page it pushes.
  ActivateScreen* activate(const QString& code) {
    // Expects a code that has a tile, such as one just returned by openCode.
    PairingTile* tile = pairings->tile(code);
    tile->pressable()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile->pressable(), Qt::Key_Return);
    // The home page does not count towards the depth, so 1 means exactly the activate page was
    // pushed.
    if (pages->depth() != 1) return nullptr;
    auto* screen = pages->top()->findChild<ActivateScreen*>();
    // The form is null until the screen has loaded what it needs, and the fields below do not
    // exist before that.
    if (!QTest::qWaitFor([screen] { return screen->form() != nullptr; }, 10'000)) return nullptr;
    QTest::mouseClick(screen->findChildren<ChoiceRow*>().value(0)->tile()->pressable(), Qt::LeftButton);
    QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("activate-label")), QStringLiteral("Den"));
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("activate-submit")), Qt::LeftButton);
    // Returns right after the submit click; the caller has to wait for the device or the toast.
    return screen;
  }

  // Members are destroyed in reverse order, and this order matters: the backend and the screens
  // hold pointers to the session, so it is declared first and goes last, after the host and the
  // backend.
  Session session;
  ServiceMode mode;
  std::unique_ptr<GrpcBackend> backend;
  ToastHost host;
  PageStack* pages;
  PairingsScreen* pairings;
};

}  // namespace

class ActivatePairingsIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  // Held for the whole run, so the library stays initialised while each test creates and drops its
  // own backend.
  void initTestCase() { grpc_init(); }
  void cleanupTestCase() { grpc_shutdown(); }
  void init() {
    // A new process per test, so a code used up or a gateway taken offline in one test does not
    // affect the next.
    m_service = std::make_unique<DevServiceProcess>();
    QVERIFY2(m_service->waitReady(), m_service->log().constData());
  }
  void cleanup() { m_service.reset(); }

  void demoBActivationFromAPairingSettlesItsPush() {
    Console console(*m_service);
    QVERIFY(console.session.isSignedIn());
    QTRY_VERIFY_WITH_TIMEOUT(!console.openCode().isEmpty(), 10'000);
    const QString code = console.openCode();
    ActivateScreen* screen = console.activate(code);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->activatedDevice().has_value(), 10'000);
    // For this operator the activation takes effect directly instead of becoming a proposal.
    QVERIFY(!screen->proposal());
    // The service pushes the new device to the gateway a second later; the 2-second poll sees it.
    QTRY_COMPARE_WITH_TIMEOUT(screen->activatedDevice()->push().state(), v1::PUSH_STATE_SYNCED, 10'000);
    // Polling has to stop by itself once the push has settled, and within its limit.
    QTRY_VERIFY(!screen->isPolling());
    QVERIFY(screen->pollCount() <= ActivateScreen::kPollLimit);
    // Back on the list, the code now shows as completed by that device.
    console.pages->back();
    QTRY_VERIFY_WITH_TIMEOUT(!console.pairings->tile(code), 10'000);
  }

  void gatewayOfflineMakesTheListStaleAndRefusesTheCode() {
    Console console(*m_service);
    QTRY_VERIFY_WITH_TIMEOUT(!console.openCode().isEmpty(), 10'000);
    // The card exists from the start and is only shown or hidden, so this pointer can be used for
    // every check below.
    auto* staleCard = console.pairings->findChild<QWidget*>(QStringLiteral("pairings-stale"));
    QVERIFY(!staleCard->isVisible());
    m_service->setGatewayOffline(true);
    QTRY_VERIFY_WITH_TIMEOUT(staleCard->isVisible(), 10'000);
    const QString code = console.openCode();
    // A stale list keeps its codes on show; each tile is marked instead.
    QVERIFY(!code.isEmpty());
    QVERIFY(console.pairings->tile(code)->findChild<QWidget*>(QStringLiteral("pairing-stale"))->isVisible());

    ActivateScreen* screen = console.activate(code);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(console.host.hasToast(), 10'000);
    QVERIFY(console.host.currentToast()->error);
    // Only the start of the message is compared; on a mismatch the full text is printed.
    QVERIFY2(console.host.currentToast()->message.startsWith(QStringLiteral(
                 "Gateway unreachable: this step needs the operator's gateway (pairing code lookup).")),
             qPrintable(console.host.currentToast()->message));
    QVERIFY(!screen->activatedDevice());
    // After the refusal the form must leave its submitting state.
    QTRY_VERIFY(!screen->isSubmitting());

    m_service->setGatewayOffline(false);
    // Back on the list, a later refresh has to clear the stale mark by itself.
    console.pages->back();
    QTRY_VERIFY_WITH_TIMEOUT(!staleCard->isVisible(), 10'000);
  }

 private:
  std::unique_ptr<DevServiceProcess> m_service;
};

// These are widget tests, so they need a full QApplication.
QTEST_MAIN(ActivatePairingsIntegrationTest)
#include "activate_pairings_integration_test.moc"
