/*
 * Drives the proposals screen against a real development service process, from a proposal's
 * creation through a refused approval to an accepted one. Each Desk bundles one signed-in user's
 * session, gRPC backend and screen, and two of them talk to the same service, so what one user
 * does is seen by the other only through it. Clicks and typed keys go through the real widgets,
 * and the checks poll because answers arrive later through the event loop. The last check bypasses
 * the screen and asks the service what it recorded.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <grpc/grpc.h>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/controls/button_base.h"
#include "ui/controls/toast_host.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/proposals/proposals_screen.h"

namespace v1 = varnet::activation::v1;

namespace {

// A visible widget named key in any open window (dialogs included).
template <class T = QWidget>
T* findShown(const QString& key) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // findChildren looks below each window and not at the window itself, and hidden matches are
    // passed over, so a closed dialog that still exists is not returned.
    for (T* found : top->findChildren<T*>(key))
      if (found->isVisible()) return found;
  }
  return nullptr;
}

// One user signed in to demo-a, with the proposals screen open over the live client.
struct Desk {
  // The order matters: the backend is built on the session, the counting wrapper on the backend's
  // auth, and the session must be given that wrapper before the sign-in starts.
  Desk(DevServiceProcess& service, const QString& user) {
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(),
                                            devServiceBackendOptions(service));
    auth = std::make_unique<CountingAuth>(backend->auth());
    session.setAuth(auth.get());
    signInWhenReady(session, *auth, QStringLiteral("demo-a"), user);
  }
  void openScreen() {
    host = std::make_unique<ToastHost>();
    // The screen gets bare pointers to this Desk's members, so the Desk must outlive it.
    screen = new ProposalsScreen(AppContext{
        .session = &session, .serviceMode = &mode, .backend = backend.get(), .navigation = &navigation});
    host->setContent(screen);
    host->resize(1000, 800);
    host->show();
    host->activateWindow();
  }
  // Null while the proposal is not listed, so the test uses it to wait both for a card to appear
  // and for it to go.
  ProposalCard* card(const QString& id) const {
    return screen->findChild<ProposalCard*>(QStringLiteral("proposal-") + id);
  }
  // Empty when the card, its notice or the title is missing. An empty result therefore proves that
  // there is no refusal only once the card is known to be there.
  QString refusalOn(const QString& id) const {
    ProposalCard* shown = card(id);
    auto* notice = shown ? shown->findChild<QWidget*>(QStringLiteral("proposal-refusal")) : nullptr;
    auto* title = notice ? notice->findChild<QLabel*>(QStringLiteral("notice-title")) : nullptr;
    return title ? title->text() : QString();
  }
  QString toastText() const { return host->hasToast() ? host->currentToast()->message : QString(); }
  // Approving takes two steps: the card's button opens a dialog that asks for a reason, and
  // confirming it sends the decision. The dialog is looked up among all open windows because it
  // need not be a child of the screen. The word "checked" is compared with the service's record at
  // the end.
  void approve(const QString& id) {
    auto* button = screen->findChild<ButtonBase*>(QStringLiteral("proposal-approve-") + id);
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(findShown<QPlainTextEdit>(QStringLiteral("reason-field")));
    QTest::keyClicks(findShown<QPlainTextEdit>(QStringLiteral("reason-field")), QStringLiteral("checked"));
    QTest::mouseClick(findShown(QStringLiteral("reason-confirm")), Qt::LeftButton);
  }

  // Members are destroyed in reverse order, so the host goes before the navigation, mode and
  // backend that its screen was given, and the session goes last.
  Session session;
  std::unique_ptr<GrpcBackend> backend;
  std::unique_ptr<CountingAuth> auth;
  ServiceMode mode;
  ShellNavigation navigation{&session};
  std::unique_ptr<ToastHost> host;
  QPointer<ProposalsScreen> screen;
};

}  // namespace

class ProposalsScreenIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  // gRPC counts its init calls. Holding one for the whole run keeps the library up while the
  // backends of single tests come and go.
  void initTestCase() { grpc_init(); }
  void cleanupTestCase() { grpc_shutdown(); }
  // Each test gets its own service process, so proposals decided in one can't show up in another.
  // If it doesn't become ready, its log is the failure message.
  void init() {
    m_service = std::make_unique<DevServiceProcess>();
    QVERIFY2(m_service->waitReady(), m_service->log().constData());
  }
  void cleanup() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(top)) top->deleteLater();
    // deleteLater only queues the deletion. Sending the events here destroys leftover dialogs
    // while the service is still running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_service.reset();
  }

  void activationProposalRefusedToItsProposerApprovedBySomeoneElse() {
    Desk agent(*m_service, QStringLiteral("anvik"));
    QVERIFY(agent.session.isSignedIn());
    // An activation at an operator that wants an approver comes back as a proposal.
    const auto pairings = settle(agent.backend->activation()->listPendingPairings());
    QVERIFY(pairings.value);
    QString proposalId;
    for (const v1::PendingPairing& pairing : pairings.value->pairings()) {
      // A pairing that already has a device can't be activated again. The others are tried in turn
      // until one yields a proposal, and activations that fail or complete directly are passed
      // over.
      if (!pairing.completed_device_id().empty()) continue;
      const auto answer = settle(agent.backend->activation()->activateDevice(
          ActivateDeviceArgs{.pairingCode = QString::fromStdString(pairing.code()),
                             .basePackage = QStringLiteral("base.family"),
                             .addons = {},
                             .label = QStringLiteral("Integration TV"),
                             .accountRef = QStringLiteral("AUR-100001"),
                             .idempotencyKey = {}}));
      if (answer.value && answer.value->has_proposal()) {
        proposalId = QString::fromStdString(answer.value->proposal().id());
        break;
      }
    }
    QVERIFY(!proposalId.isEmpty());

    // Its proposer may not decide it: the service's own words show on the card.
    agent.openScreen();
    QTRY_VERIFY_WITH_TIMEOUT(agent.card(proposalId), 10'000);
    agent.approve(proposalId);
    QTRY_VERIFY_WITH_TIMEOUT(!agent.refusalOn(proposalId).isEmpty(), 10'000);
    QCOMPARE(
        agent.refusalOn(proposalId),
        QStringLiteral("PERMISSION_DENIED self-approval: anvik proposed %1; a second person must decide it")
            .arg(proposalId));
    // The refusal belongs on the card alone, so no toast may repeat it.
    QCOMPARE(agent.toastText(), QString());
    QTRY_VERIFY(agent.screen->deciding().isEmpty());

    // The approver decides it; it leaves the waiting list and the service records the decision.
    Desk approver(*m_service, QStringLiteral("borel"));
    QVERIFY(approver.session.isSignedIn());
    approver.openScreen();
    QTRY_VERIFY_WITH_TIMEOUT(approver.card(proposalId), 10'000);
    // The refusal was an answer to the other user's attempt, so it must not appear on this user's
    // card.
    QCOMPARE(approver.refusalOn(proposalId), QString());
    approver.approve(proposalId);
    QTRY_COMPARE_WITH_TIMEOUT(approver.toastText(), QStringLiteral("Approved ") + proposalId, 10'000);
    QTRY_VERIFY_WITH_TIMEOUT(!approver.card(proposalId), 10'000);
    QTRY_VERIFY(approver.screen->deciding().isEmpty());

    // An empty list of states sets no filter, which is needed because the proposal is no longer
    // waiting.
    const QList<v1::ProposalState> every;
    const auto all = settle(approver.backend->activation()->listProposals(every));
    QVERIFY(all.value);
    bool found = false;
    for (const v1::Proposal& p : all.value->proposals()) {
      if (QString::fromStdString(p.id()) != proposalId) continue;
      found = true;
      QCOMPARE(p.state(), v1::PROPOSAL_STATE_APPROVED);
      QCOMPARE(p.decider(), std::string("borel"));
      QCOMPARE(p.decision_reason(), std::string("checked"));
    }
    // Without this, a list that lacks the proposal would skip every comparison in the loop and
    // still pass.
    QVERIFY(found);
  }

 private:
  std::unique_ptr<DevServiceProcess> m_service;
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(ProposalsScreenIntegrationTest)
#include "proposals_screen_integration_test.moc"
