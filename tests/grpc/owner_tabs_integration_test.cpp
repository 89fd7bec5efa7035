/*
 * Drives the owner tabs as people would, by clicks and typed reasons, over TLS against a
 * development service started for each test. A LiveConsole signs in one user and shows one tab at
 * a time; press() and giveReason() work its controls, and the tests then read the widgets, the
 * tab's state or the service's answers. Several consoles on one service play the different people
 * a proposal needs. A console learns of another's changes only when its tab reads again, hence the
 * refresh clicks.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <grpc/grpc.h>

#include "activation/v1/activation.pb.h"
#include "api/activation_api.h"
#include "api/assurance_api.h"
#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "dev_service_console.h"
#include "dev_service_process.h"
#include "grpc/grpc_backend.h"
#include "settle.h"
#include "test_certs.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/toast_host.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/owner/actions/actions_tab.h"
#include "ui/screens/owner/chain/chain_tab.h"
#include "ui/screens/owner/digest/digest_tab.h"
#include "ui/screens/owner/gateway/gateway_tab.h"
#include "ui/screens/owner/gateway/raw_body_view.h"
#include "ui/screens/owner/gateway/raw_json.h"
#include "ui/screens/owner/owner_tabs.h"

namespace v1 = varnet::activation::v1;

namespace {

// One signed-in console against the service, with one owner's tab in a window of its own.
struct LiveConsole {
  LiveConsole(DevServiceProcess& service, const QString& operatorId, const QString& user) {
    // The backend takes the session's address and the session then takes the backend's auth, so
    // both links must be in place before signing in.
    backend = std::make_unique<GrpcBackend>(&session, testcerts::pinnedAuthority(),
                                            devServiceBackendOptions(service));
    session.setAuth(backend->auth());
    signInWhenReady(session, *backend->auth(), operatorId, user);
  }

  template <class T>
  T* open(QWidget* (*factory)(const AppContext&)) {
    // The tab gets plain pointers into this console, so it must not outlive it.
    QWidget* tab = factory(AppContext{.session = &session, .serviceMode = &mode, .backend = backend.get()});
    host.setContent(tab);
    host.resize(1000, 800);
    // press() and cards() pass over whatever is not visible, so they find nothing until the window
    // is shown.
    host.show();
    // Null when the factory made some other kind of tab than T.
    return qobject_cast<T*>(tab);
  }

  // Clicks the control named key in this console's window.
  void press(const QString& key) {
    // Several widgets may carry the same key; the first one that a person could click now is
    // taken.
    const auto shown = [this, &key]() -> QWidget* {
      for (QWidget* found : host.findChildren<QWidget*>(key))
        if (found->isVisible() && found->isEnabled()) return found;
      return nullptr;
    };
    // A list just answered shows its cards in the next turn of the event loop.
    QTRY_VERIFY2(shown(), qPrintable(key));
    // Looked up again at the moment of the click. If the wait above fails, only press() returns,
    // and the calling test carries on to its next line.
    QTest::mouseClick(shown(), Qt::LeftButton);
  }

  QList<ProposalCard*> cards() {
    QList<ProposalCard*> shown;
    for (ProposalCard* card : host.findChildren<ProposalCard*>())
      if (card->isVisible()) shown.append(card);
    return shown;
  }

  // Members are destroyed in reverse order: the window with its tab first, then the mode, the
  // backend and the session they point to. Keep host last and session first.
  Session session;
  std::unique_ptr<GrpcBackend> backend;
  ServiceMode mode;
  ToastHost host;
};

// Searches every visible window of the process and does not tell consoles apart, so only one
// reason dialog may be open at a time.
QWidget* shownAnywhere(const QString& key) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QWidget* found : top->findChildren<QWidget*>(key))
      if (found->isVisible()) return found;
  }
  return nullptr;
}

void giveReason(const QString& reason) {
  QTRY_VERIFY(shownAnywhere(QStringLiteral("reason-field")));
  QTest::keyClicks(shownAnywhere(QStringLiteral("reason-field")), reason);
  QTest::mouseClick(shownAnywhere(QStringLiteral("reason-confirm")), Qt::LeftButton);
  // Waiting for the dialog to go keeps the next lookup from finding this one again.
  QTRY_VERIFY(!shownAnywhere(QStringLiteral("reason-dialog")));
}

// The texts of the keyed line on show, e.g. a verdict's "expected hash" line (a verdict replaced
// is hidden at once and deleted later; its successor shows in the next turn of the event loop).
QStringList lineTexts(QWidget* within, const QString& key) {
  QStringList texts;
  for (QWidget* line : within->findChildren<QWidget*>(key))
    if (line->isVisible())
      for (StyledLabel* label : line->findChildren<StyledLabel*>()) texts << label->text();
  return texts;
}

QString refusalOn(ProposalCard* card) {
  // cards().value(0) is null while no card is shown, so callers can poll this without checking
  // first.
  if (!card) return {};
  for (StyledLabel* label : card->findChildren<StyledLabel*>())
    if (label->text().startsWith(QLatin1String("PERMISSION_DENIED"))) return label->text();
  return {};
}

// A write of an operator's console: suspending one of its active devices.
Settled<v1::Device> suspendADevice(LiveConsole& console) {
  const QList<v1::DeviceStatus> active{v1::DEVICE_STATUS_ACTIVE};
  const auto page = settle(console.backend->activation()->listDevices({}, active, {}));
  // An empty result, with neither value nor error, means that listing failed or found no active
  // device; an error therefore always comes from the suspension itself.
  if (!page.value || page.value->devices_size() == 0) return {};
  const v1::Device device = page.value->devices(0);
  // The version comes from the listing just made, so the write names the device as it stands now.
  const DeviceWriteArgs args{.deviceId = QString::fromStdString(device.id()),
                             .expectedVersion = device.version(),
                             .reason = QStringLiteral("integration"),
                             .idempotencyKey = {}};
  return settle(console.backend->activation()->suspendDevice(args));
}

}  // namespace

class OwnerTabsIntegrationTest final : public QObject {
  Q_OBJECT

 private slots:
  // Held for the whole run, so gRPC stays initialised between tests while their consoles and
  // channels come and go.
  void initTestCase() { grpc_init(); }
  void cleanupTestCase() { grpc_shutdown(); }

  void twoOwnersFreezeAndUnfreezeOverTls() {
    DevServiceProcess service;
    QVERIFY2(service.waitReady(), service.log().constData());
    // The two owners belong to one operator and anvik to another, so his refused write later shows
    // that the freeze reaches beyond the owners' own operator.
    LiveConsole cadmo(service, QStringLiteral("demo-a"), QStringLiteral("cadmo"));
    LiveConsole dessa(service, QStringLiteral("demo-a"), QStringLiteral("dessa"));
    LiveConsole anvik(service, QStringLiteral("demo-b"), QStringLiteral("anvik"));
    QVERIFY(cadmo.session.isSignedIn() && dessa.session.isSignedIn() && anvik.session.isSignedIn());
    auto* cadmoTab = cadmo.open<ActionsTab>(makeActionsTab);
    auto* dessaTab = dessa.open<ActionsTab>(makeActionsTab);
    // Both first listings must be in before anything is proposed; dessa's is then known to predate
    // the proposal.
    QTRY_VERIFY_WITH_TIMEOUT(cadmoTab->proposals() && dessaTab->proposals(), 10'000);

    cadmo.press(QStringLiteral("owner-freeze"));
    giveReason(QStringLiteral("integration drill"));
    QTRY_COMPARE_WITH_TIMEOUT(cadmo.cards().size(), 1, 10'000);
    // Clears any toast left by the proposal, so that the check below speaks only of the refused
    // approval.
    cadmo.host.dismiss();

    // The service's refusal travels in the call's trailer and lands on the proposer's card.
    cadmo.press(QStringLiteral("owner-approve"));
    giveReason(QStringLiteral("my own"));
    QTRY_VERIFY_WITH_TIMEOUT(!refusalOn(cadmo.cards().value(0)).isEmpty(), 10'000);
    QVERIFY(
        refusalOn(cadmo.cards().value(0)).startsWith(QStringLiteral("PERMISSION_DENIED self-approval: ")));
    QVERIFY(!cadmo.host.hasToast());
    // The proposer's own approval must not have counted.
    QVERIFY(!cadmo.mode.frozen());

    // Her list was read before the proposal existed, so the card appears only after a new read.
    dessa.press(QStringLiteral("owner-refresh"));
    QTRY_COMPARE_WITH_TIMEOUT(dessa.cards().size(), 1, 10'000);
    dessa.press(QStringLiteral("owner-approve"));
    giveReason(QStringLiteral("second person"));
    QTRY_VERIFY_WITH_TIMEOUT(dessa.mode.frozen(), 10'000);

    const auto refused = suspendADevice(anvik);
    QVERIFY(refused.done);
    const auto frozen = refused.errorAs<ApiException>();
    QVERIFY(frozen.has_value());
    QCOMPARE(frozen->reason(), v1::ERROR_REASON_FROZEN);

    // The spy is set up before the click, or a quick answer could be missed.
    QSignalSpy proposed(dessaTab, &ActionsTab::sendFinished);
    dessa.press(QStringLiteral("owner-unfreeze"));
    giveReason(QStringLiteral("drill over"));
    QTRY_COMPARE_WITH_TIMEOUT(proposed.size(), 1, 10'000);
    QSignalSpy listed(cadmoTab, &ActionsTab::listFinished);
    cadmo.press(QStringLiteral("owner-refresh"));
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10'000);
    // The approved freeze is gone from the list, leaving the unfreeze as the one proposal and the
    // one card to press.
    QCOMPARE(cadmoTab->proposals()->size(), 1);
    QCOMPARE(cadmoTab->proposals()->value(0).action(), "service.unfreeze");
    // Set by hand so that the wait below sees a real change from true to false; if his mode were
    // still false, it would pass at once without the approval.
    cadmo.mode.setFrozen(true);
    cadmo.press(QStringLiteral("owner-approve"));
    giveReason(QStringLiteral("second person"));
    QTRY_VERIFY_WITH_TIMEOUT(!cadmo.mode.frozen(), 10'000);
    // The same write that was refused as frozen now goes through.
    QVERIFY(suspendADevice(anvik).value.has_value());
  }

  // The head a digest prints is what an owner writes down; the next day's verification from that
  // seq with that hash (or its prefix) must say the chain still passes through it.
  void digestHeadVerifiesAsMatchingTheChain() {
    DevServiceProcess service;
    QVERIFY2(service.waitReady(), service.log().constData());
    LiveConsole cadmo(service, QStringLiteral("demo-a"), QStringLiteral("cadmo"));
    QVERIFY(cadmo.session.isSignedIn());
    auto* digestTab = cadmo.open<DigestTab>(makeDigestTab);
    QTRY_VERIFY_WITH_TIMEOUT(digestTab->loader()->value().has_value(), 10'000);
    // Copied, because opening the chain tab replaces the digest tab it was read from.
    const v1::ChainHead head = digestTab->loader()->value()->chain();
    QVERIFY(head.seq() > 0);
    QVERIFY(!head.hash().empty());
    const QString hash = QString::fromStdString(head.hash());

    auto* chainTab = cadmo.open<ChainTab>(makeChainTab);
    const auto verifyWith = [&](const QString& expected) {
      auto* from = chainTab->findChild<AppTextField*>(QStringLiteral("chain-from"));
      auto* field = chainTab->findChild<AppTextField*>(QStringLiteral("chain-expected"));
      from->setText(QString::number(head.seq()));
      field->setText(expected);
      QSignalSpy verified(chainTab, &ChainTab::verified);
      cadmo.press(QStringLiteral("chain-verify"));
      // wait() counts only signals that arrive after it is called. One already sent during the
      // click makes it return false, and the size check then still finds it.
      return verified.wait(10'000) || verified.size() == 1;
    };
    // An owner may have written down the whole hash or only its first 12 characters; both must
    // match.
    for (const QString& held : {hash, hash.left(12)}) {
      QVERIFY(verifyWith(held));
      QVERIFY(chainTab->shown() && chainTab->shown()->verdict.ok());
      QCOMPARE(chainTab->shown()->expectedHash, held);
      QTRY_VERIFY(lineTexts(chainTab, QStringLiteral("chain-expected-line"))
                      .contains(QStringLiteral("MATCHES the chain")));
    }
    QString wrong = hash;
    // Changes just the first character, and always to a different one: a leading 0 becomes 1,
    // anything else becomes 0.
    wrong[0] = wrong[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    QVERIFY(verifyWith(wrong));
    // The chain itself is still sound; only the comparison with the held hash fails, and the two
    // are reported apart.
    QVERIFY(chainTab->shown()->verdict.ok());
    QVERIFY(!chainTab->shown()->verdict.expected_hash_matches());
    QTRY_VERIFY(
        lineTexts(chainTab, QStringLiteral("chain-expected-line"))
            .contains(QStringLiteral("DOES NOT MATCH — the row at that seq is not the one you hold")));
  }

  void sixMebibyteGatewayViewArrives() {
    // 6,291,456 bytes, above gRPC's default limit of 4 MiB (4,194,304) for a received message, so
    // the view arrives only if the client has raised that limit.
    constexpr int kBody = 6 * 1024 * 1024;
    DevServiceProcess service({QStringLiteral("--gateway-body-bytes"), QString::number(kBody)});
    QVERIFY2(service.waitReady(), service.log().constData());
    LiveConsole cadmo(service, QStringLiteral("demo-a"), QStringLiteral("cadmo"));
    QVERIFY(cadmo.session.isSignedIn());
    auto* tab = cadmo.open<GatewayTab>(makeGatewayTab);
    QSignalSpy finished(tab, &GatewayTab::readFinished);
    cadmo.press(QStringLiteral("gateway-read"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
    QVERIFY(!shownAnywhere(QStringLiteral("error-pane")));
    QVERIFY(tab->view().has_value());
    // The message has to be larger than the body alone, which rules out a shortened one.
    QVERIFY(tab->view()->ByteSizeLong() > size_t(kBody));
    auto* body = tab->findChild<RawJson*>(QStringLiteral("gateway-devices"))->findChild<RawBodyView*>();
    // The text must also reach the editor in full, and it may get there some time after the read
    // has finished.
    QTRY_VERIFY(body->document()->characterCount() > kBody);
  }
};

// The tabs are widgets, so this test needs a full application object and not the GUI-less main.
QTEST_MAIN(OwnerTabsIntegrationTest)
#include "owner_tabs_integration_test.moc"
