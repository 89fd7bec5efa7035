/*
 * Drives the owner's ActionsTab with mouse clicks and typed reasons and checks that a freeze or
 * unfreeze takes effect only when a second signed-in person approves the proposal. The tab is
 * tested on its own, inside a Shell and inside OwnerConsoleScreen, so that the service mode, the
 * frozen banner and the digest can be watched as well. A typical step presses a control by its
 * object name, confirms the reason prompt, then waits for the proposal list or the service mode to
 * change before the next step. Tests of failures, held calls and cancelled prompts script the
 * rig's api instead and compare its recorded calls.
 */
#include <QPlainTextEdit>
#include <QTest>

#include "fake/fake_store.h"
#include "ui/controls/frozen_banner.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/segments.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/demo/fake_controls.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/owner/actions/actions_tab.h"
#include "ui/screens/owner/digest/digest_tab.h"
#include "ui/screens/owner/owner_console_screen.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner_tab_rig.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_destination.h"

namespace pb = varnet::activation::v1;

namespace {

// Builds a proposal still waiting for a decision. Tests that put one in the rig name dessa as
// proposer while the rig's session starts as cadmo, so its approve button belongs to the second
// person.
pb::Proposal proposed(const QString& id, const QString& action, const QString& proposer) {
  pb::Proposal p;
  p.set_id(id.toStdString());
  p.set_action(action.toStdString());
  p.set_proposer(proposer.toStdString());
  p.set_summary("a stop action of the test");
  p.set_state(pb::PROPOSAL_STATE_PROPOSED);
  return p;
}

// Clicks a visible control named key.
void press(const QString& key) {
  // By default a failing QVERIFY2 returns from this helper only: the test is marked failed, yet
  // its caller runs on with the next statement. The same holds for the checks inside the other
  // helpers and the lambdas below.
  QWidget* control = findShown(key);
  QVERIFY2(control, qPrintable(key));
  QVERIFY2(control->isEnabled(), qPrintable(key));
  QTest::mouseClick(control, Qt::LeftButton);
}

// Types a reason into the open reason prompt and confirms it.
void giveReason(const QString& reason) {
  // Polls, since the prompt may open only after the click that asked for it has returned.
  QTRY_VERIFY(findShown<QPlainTextEdit>(QStringLiteral("reason-field")));
  QTest::keyClicks(findShown<QPlainTextEdit>(QStringLiteral("reason-field")), reason);
  press(QStringLiteral("reason-confirm"));
  // Waiting for the dialog to go keeps the next press or reason from landing in a prompt that is
  // still closing.
  QTRY_VERIFY(!findShown(QStringLiteral("reason-dialog")));
}

// Leaves the reason prompt through its cancel button. It waits for the dialog both to appear and
// to vanish, so a caller's checks run after the cancellation has been handled.
void cancelReason() {
  QTRY_VERIFY(findShown(QStringLiteral("reason-dialog")));
  press(QStringLiteral("dialog-cancel"));
  QTRY_VERIFY(!findShown(QStringLiteral("reason-dialog")));
}

// Collects the cards the owner can see. findChildren also returns hidden ones, which would spoil
// the counts the tests wait for; for the same reason a tab that is itself hidden yields an empty
// list.
QList<ProposalCard*> cards(QWidget* tab) {
  QList<ProposalCard*> shown;
  for (ProposalCard* card : tab->findChildren<ProposalCard*>())
    if (card->isVisible()) shown.append(card);
  return shown;
}

// The refusal notice's text on a card, or empty.
QString refusalOn(ProposalCard* card) {
  // Callers pass cards(tab).value(0), which is null when the list is empty, so a poll may run
  // while no card is on screen.
  if (!card) return {};
  for (StyledLabel* label : card->findChildren<StyledLabel*>())
    if (label->text().startsWith(QLatin1String("PERMISSION_DENIED"))) return label->text();
  return {};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Every test builds its own OwnerTabRig, so sessions, proposals and modes
// do not carry over from one test or row to the next.
class ActionsTabTest final : public QObject {
  Q_OBJECT

 private slots:
  // Follows one freeze from end to end: cadmo proposes, his own approval is refused on the card,
  // dessa approves, and the banner, the buttons and the settings row all turn frozen.
  void twoPersonFreezeOnTheDemo() {
    // Declared before the Shell, which is built from its context, so that the Shell on the stack
    // is destroyed first.
    OwnerTabRig rig;
    Shell shell(rig.context(), {ShellDestination{.key = QStringLiteral("owner"),
                                                 .title = QStringLiteral("Owner's console"),
                                                 .builder = makeActionsTab,
                                                 .ownerOnly = true}});
    rig.navigation.select(QStringLiteral("owner"));
    rig.host.setContent(&shell);
    rig.host.resize(1100, 900);
    rig.host.show();
    // Reads the same demo store as the tab, which lets the end of the test check that the approval
    // is visible outside the owner's screens.
    FakeControls settingsRow(&rig.demo.store);
    auto* tab = shell.findChild<ActionsTab*>();
    QVERIFY(tab);
    QTRY_VERIFY(findShown(QStringLiteral("owner-proposals-empty")));

    // cadmo proposes.
    press(QStringLiteral("owner-freeze"));
    giveReason(QStringLiteral("drill"));
    QTRY_COMPARE(cards(tab).size(), 1);
    QVERIFY(rig.toastText().startsWith(QStringLiteral("Proposal ")));
    QVERIFY(rig.toastText().endsWith(QStringLiteral(" created; the second person must decide it.")));
    // A proposal alone must leave the service running.
    QCOMPARE(rig.mode.frozen(), false);
    // Clears the toast about the new proposal; otherwise the later check that the refusal raises
    // no toast would see this one.
    rig.host.dismiss();

    // His own approve is offered, labelled, and refused on the card, with no toast and no reload.
    auto* approve = findShown<PrimaryButton>(QStringLiteral("owner-approve"));
    QCOMPARE(approve->label(), QStringLiteral("Approve (will be refused: you proposed it)"));
    // Taken before the refused approval and compared after it, to show that a refusal does not
    // fetch the list again.
    const int loads = rig.api().count(QStringLiteral("listOwnerProposals"));
    press(QStringLiteral("owner-approve"));
    giveReason(QStringLiteral("mine"));
    QTRY_VERIFY(!tab->isBusy());
    QTRY_VERIFY(!refusalOn(cards(tab).value(0)).isEmpty());
    QVERIFY(refusalOn(cards(tab).value(0)).startsWith(QStringLiteral("PERMISSION_DENIED self-approval: ")));
    QVERIFY(!rig.host.hasToast());
    QCOMPARE(rig.api().count(QStringLiteral("listOwnerProposals")), loads);
    QCOMPARE(rig.mode.frozen(), false);

    // dessa signs in on the same console: the label follows the session in place.
    approve = findShown<PrimaryButton>(QStringLiteral("owner-approve"));
    QVERIFY(rig.demo.signIn(QStringLiteral("demo-a"), QStringLiteral("dessa")));
    // Compares pointers: the button must be the very same widget, relabelled, and not one from a
    // rebuilt card.
    QCOMPARE(findShown<PrimaryButton>(QStringLiteral("owner-approve")), approve);
    QCOMPARE(approve->label(), QStringLiteral("Approve as second person"));
    press(QStringLiteral("owner-approve"));
    giveReason(QStringLiteral("second person"));
    // Only the mode is polled. The plain checks that follow require the banner and the freeze
    // button to have changed by the time the mode has.
    QTRY_VERIFY(rig.mode.frozen());
    QVERIFY(findShown(QStringLiteral("frozen-banner")));
    QVERIFY(findShown(QStringLiteral("owner-unfreeze")));
    QVERIFY(!findShown(QStringLiteral("owner-freeze")));
    // The settings row is not placed in the host, so it is searched with findChild, which does not
    // ask for visibility.
    QCOMPARE(settingsRow.findChild<QWidget*>(QStringLiteral("fake-frozen"))
                 ->findChild<StyledLabel*>(QStringLiteral("tile-title"))
                 ->text(),
             QStringLiteral("Service FROZEN (via owner proposal)"));
    // An approved proposal leaves the list, and with no other one open the empty note returns.
    QTRY_VERIFY(findShown(QStringLiteral("owner-proposals-empty")));
    QVERIFY(!rig.host.hasToast());
  }

  // Three rounds on one service: dessa approves cadmo's freeze, cadmo rejects dessa's unfreeze and
  // the service stays frozen, then dessa proposes again and cadmo's approval clears it.
  void rejectionChangesNothingAndAnApprovedUnfreezeClears() {
    OwnerTabRig rig;
    auto* tab = rig.open<ActionsTab>(makeActionsTab);
    QTRY_VERIFY(findShown(QStringLiteral("owner-proposals-empty")));
    const auto as = [&rig](const char* user) {
      QVERIFY(rig.demo.signIn(QStringLiteral("demo-a"), QLatin1String(user)));
    };
    const auto decide = [tab](const char* control) {
      // The spy must exist before the press, or a list that finishes quickly would be missed and
      // the wait would time out.
      QSignalSpy listed(tab, &ActionsTab::listFinished);
      press(QLatin1String(control));
      giveReason(QStringLiteral("decided"));
      // Every successful decision reloads the list, a rejection too.
      QTRY_VERIFY(listed.size() >= 1);
      // The buttons stay disabled while the tab is busy, so the next press would fail without this
      // wait.
      QTRY_VERIFY(!tab->isBusy());
    };
    const auto propose = [tab](const char* control) {
      QSignalSpy listed(tab, &ActionsTab::listFinished);
      press(QLatin1String(control));
      giveReason(QStringLiteral("proposed"));
      QTRY_VERIFY(listed.size() >= 1);
      // The decision that follows needs the approve and reject buttons of this card, and exactly
      // one card keeps their names unambiguous.
      QTRY_COMPARE(cards(tab).size(), 1);
    };

    propose("owner-freeze");
    as("dessa");
    decide("owner-approve");
    QVERIFY(rig.mode.frozen());

    propose("owner-unfreeze");
    as("cadmo");
    decide("owner-reject");
    QVERIFY(rig.mode.frozen());
    QTRY_COMPARE(cards(tab).size(), 0);

    as("dessa");
    propose("owner-unfreeze");
    as("cadmo");
    decide("owner-approve");
    QVERIFY(!rig.mode.frozen());
    QVERIFY(findShown(QStringLiteral("owner-freeze")));
  }

  // The digest tab stays alive, hidden, while the actions tab freezes and unfreezes the service:
  // its mode chip follows each change without a reload by hand.
  void theDigestFollowsAFreezeAndAnUnfreezeMadeInTheActionsTab() {
    OwnerTabRig rig;
    auto* console = rig.open<OwnerConsoleScreen>(
        [](const AppContext& context) { return new OwnerConsoleScreen(context); }, {1100, 900});
    QVERIFY(console);
    // The cast ties the index to the tab's type: if the order of the tabs changes, the check below
    // fails instead of the test reading another tab.
    auto* digest = qobject_cast<DigestTab*>(console->tab(0));
    QVERIFY(digest);
    // Uses findChild because the digest is hidden while the Actions tab is chosen. Before the chip
    // exists it returns an empty string, which equals neither expected label, so polling goes on.
    const auto modeChip = [digest]() -> QString {
      auto* chip = digest->findChild<ToneChip*>(QStringLiteral("digest-chip-mode"));
      return chip ? chip->label() : QString();
    };
    QTRY_COMPARE(modeChip(), QStringLiteral("mode normal"));
    // Counted once the first digest is on screen, so the total at the end measures only the loads
    // caused by the two mode changes.
    const int loadsBefore = rig.api().count(QStringLiteral("getDigest"));
    auto* tabs = console->findChild<Segments*>(QStringLiteral("owner-tabs"));
    tabs->choose(6);
    auto* actions = qobject_cast<ActionsTab*>(console->tab(6));
    QVERIFY(actions);
    QTRY_VERIFY(findShown(QStringLiteral("owner-proposals-empty")));
    const auto as = [&rig](const char* user) {
      QVERIFY(rig.demo.signIn(QStringLiteral("demo-a"), QLatin1String(user)));
    };
    // Serves for proposing and deciding alike, as both end with a reloaded list.
    const auto step = [actions](const char* control) {
      QSignalSpy listed(actions, &ActionsTab::listFinished);
      press(QLatin1String(control));
      giveReason(QStringLiteral("drill"));
      QTRY_VERIFY(listed.size() >= 1);
      QTRY_VERIFY(!actions->isBusy());
    };

    step("owner-freeze");
    as("dessa");
    step("owner-approve");
    QVERIFY(rig.mode.frozen());
    // The Actions tab is still the chosen one here, so the hidden digest has to pick up the change
    // by itself.
    QTRY_COMPARE(modeChip(), QStringLiteral("FROZEN"));

    step("owner-unfreeze");
    as("cadmo");
    step("owner-approve");
    QVERIFY(!rig.mode.frozen());
    QTRY_COMPARE(modeChip(), QStringLiteral("mode normal"));
    // Coming back to the digest must not load it again; the count below covers this switch too.
    tabs->choose(0);
    QCOMPARE(modeChip(), QStringLiteral("mode normal"));
    // One load per change, none for the flag the digest set itself.
    QCOMPARE(rig.api().count(QStringLiteral("getDigest")), loadsBefore + 2);
  }

  // The whole console in the shell: a frozen digest loaded, then an unfreeze approved on the Actions
  // tab. Moving between the owner's tabs redraws that digest; the flag and the shell's own banner
  // stay off.
  void unfreezeApprovedOnActionsStaysOffAcrossTheOwnersTabs() {
    OwnerTabRig rig;
    Shell shell(rig.context(),
                {ShellDestination{
                    .key = QStringLiteral("owner"),
                    .title = QStringLiteral("Owner's console"),
                    .builder = [](const AppContext& context) { return new OwnerConsoleScreen(context); },
                    .ownerOnly = true}});
    rig.navigation.select(QStringLiteral("owner"));
    rig.host.setContent(&shell);
    rig.host.resize(1100, 900);
    rig.host.show();
    auto* banner = shell.findChild<FrozenBanner*>();
    QVERIFY(banner);
    auto* tabs = shell.findChild<Segments*>(QStringLiteral("owner-tabs"));
    QVERIFY(tabs);
    constexpr int kDigest = 0;
    // The Actions tab is the last one, so the loop over all tabs further down ends on it.
    constexpr int kActions = OwnerConsoleScreen::kTabCount - 1;
    const auto as = [&rig](const char* user) {
      QVERIFY(rig.demo.signIn(QStringLiteral("demo-a"), QLatin1String(user)));
    };
    // Sends a proposal or a decision without waiting for its outcome; each caller waits for the
    // card or the mode it expects.
    const auto decide = [](const char* control, const char* reason) {
      press(QLatin1String(control));
      giveReason(QLatin1String(reason));
    };
    // Looks the tab up on each call and gives null until it exists, which is why the wait below
    // tests the pointer first.
    const auto actions = [&shell] { return shell.findChild<ActionsTab*>(); };

    tabs->choose(kActions);
    QTRY_VERIFY(actions() && findShown(QStringLiteral("owner-proposals-empty")));
    decide("owner-freeze", "drill");
    QTRY_COMPARE(cards(actions()).size(), 1);
    as("dessa");
    decide("owner-approve", "second person");
    QTRY_VERIFY(rig.mode.frozen());
    QVERIFY(banner->isVisible());

    // The digest of the frozen service.
    tabs->choose(kDigest);
    // Leaves the digest holding an answer that says FROZEN. The rest of the test checks that
    // redrawing it after the unfreeze does not switch the mode back on.
    press(QStringLiteral("digest-load"));
    QTRY_VERIFY(findShown<ToneChip>(QStringLiteral("digest-chip-mode")) &&
                findShown<ToneChip>(QStringLiteral("digest-chip-mode"))->label() == QLatin1String("FROZEN"));

    tabs->choose(kActions);
    QTRY_VERIFY(findShown(QStringLiteral("owner-unfreeze")));
    decide("owner-unfreeze", "drill over");
    QTRY_COMPARE(cards(actions()).size(), 1);
    as("cadmo");
    decide("owner-approve", "second person");
    QTRY_VERIFY(!rig.mode.frozen());
    QVERIFY(!banner->isVisible());

    for (int index = 0; index < OwnerConsoleScreen::kTabCount; ++index) {
      tabs->choose(index);
      // Delivers queued events first, so a change caused by showing the tab has happened before
      // the two checks.
      QCoreApplication::processEvents();
      QVERIFY2(!rig.mode.frozen(), qPrintable(QStringLiteral("frozen again on tab %1").arg(index)));
      QVERIFY2(!banner->isVisible(), qPrintable(QStringLiteral("banner back on tab %1").arg(index)));
    }
    // The loop ended on Actions, so this goes from there to the digest and back once more, the
    // move most likely to bring the old flag back.
    tabs->choose(kDigest);
    QCoreApplication::processEvents();
    QVERIFY(!rig.mode.frozen());
    QVERIFY(!banner->isVisible());
    tabs->choose(kActions);
    QTRY_VERIFY(findShown(QStringLiteral("owner-freeze")));
    QVERIFY(!findShown(QStringLiteral("owner-unfreeze")));
    QVERIFY(!banner->isVisible());
  }

  // One row for each control that opens a reason prompt before sending; approve and reject need
  // the card seeded in the test.
  void cancelSendsNothing_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("freeze") << QStringLiteral("owner-freeze");
    QTest::newRow("revoke") << QStringLiteral("owner-revoke");
    QTest::newRow("approve") << QStringLiteral("owner-approve");
    QTest::newRow("reject") << QStringLiteral("owner-reject");
  }
  void cancelSendsNothing() {
    QFETCH(QString, control);
    OwnerTabRig rig;
    // Set before the tab opens, so its first load already returns the card.
    rig.api().ownerProposals = QList<pb::Proposal>{
        proposed(QStringLiteral("p-1"), QStringLiteral("service.freeze"), QStringLiteral("dessa"))};
    auto* tab = rig.open<ActionsTab>(makeActionsTab);
    QTRY_COMPARE(cards(tab).size(), 1);
    // A copy of the whole call log, not a count of one method, so a call of any kind after the
    // cancel fails the comparison.
    const QStringList before = rig.api().calls;
    press(control);
    cancelReason();
    QCOMPARE(rig.api().calls, before);
    QVERIFY(!tab->isBusy());
    QVERIFY(findShown(control)->isEnabled());
  }

  // Holds a revoke open to keep the tab busy: the four sending controls must be disabled, while
  // refresh still works and must not bring enabled buttons back with the new cards.
  void busyDisablesEverySendButNotRefresh() {
    OwnerTabRig rig;
    rig.api().ownerProposals = QList<pb::Proposal>{
        proposed(QStringLiteral("p-1"), QStringLiteral("service.freeze"), QStringLiteral("dessa"))};
    auto* tab = rig.open<ActionsTab>(makeActionsTab);
    QTRY_COMPARE(cards(tab).size(), 1);
    // Keeps this call unanswered until release(), which gives the test a stable busy state to look
    // at.
    rig.api().held.insert(QStringLiteral("revokeApplicationCredentials"));
    press(QStringLiteral("owner-revoke"));
    giveReason(QStringLiteral("leak"));
    QTRY_COMPARE(rig.api().waiting(), 1);
    QVERIFY(tab->isBusy());
    for (const QString& key : {QStringLiteral("owner-freeze"), QStringLiteral("owner-revoke"),
                               QStringLiteral("owner-approve"), QStringLiteral("owner-reject")})
      QVERIFY2(!findShown(key)->isEnabled(), qPrintable(key));
    QSignalSpy listed(tab, &ActionsTab::listFinished);
    press(QStringLiteral("owner-refresh"));
    QTRY_COMPARE(listed.size(), 1);
    // The list reloaded while busy keeps its decisions disabled.
    const auto approves = [tab] {
      return tab->findChildren<PrimaryButton*>(QStringLiteral("owner-approve"));
    };
    // Without this check the loop below would pass on an empty list and prove nothing.
    QVERIFY(!approves().isEmpty());
    for (PrimaryButton* approve : approves()) QVERIFY(!approve->isEnabled());

    rig.api().release();
    QTRY_VERIFY(!tab->isBusy());
    QVERIFY(findShown(QStringLiteral("owner-revoke"))->isEnabled());
  }

  // Changes the mode directly, with no proposal behind it. The button must swap at once in both
  // directions, and the only call on record must be the list load from opening the tab.
  void freezeButtonFollowsTheServiceModeFromAnySource() {
    OwnerTabRig rig;
    auto* tab = rig.open<ActionsTab>(makeActionsTab);
    QVERIFY(findShown(QStringLiteral("owner-freeze")));
    rig.mode.setFrozen(true);
    QVERIFY(findShown(QStringLiteral("owner-unfreeze")));
    QVERIFY(!findShown(QStringLiteral("owner-freeze")));
    rig.mode.setFrozen(false);
    QVERIFY(findShown(QStringLiteral("owner-freeze")));
    QVERIFY(!findShown(QStringLiteral("owner-unfreeze")));
    // Following the mode sends nothing.
    QCOMPARE(rig.api().calls, QStringList{QStringLiteral("listOwnerProposals")});
    QVERIFY(tab);
  }

  // A decision that fails because the service is unavailable says nothing about the proposal, so
  // the card keeps no refusal and the list is not fetched again.
  void failedDecisionOtherThanARefusalIsAToastNotACardNote() {
    OwnerTabRig rig;
    rig.api().ownerProposals = QList<pb::Proposal>{
        proposed(QStringLiteral("p-1"), QStringLiteral("service.freeze"), QStringLiteral("dessa"))};
    auto* tab = rig.open<ActionsTab>(makeActionsTab);
    QTRY_COMPARE(cards(tab).size(), 1);
    rig.api().nextFailure.insert(QStringLiteral("decideOwnerProposal"),
                                 refusalOf(ApiException::kUnavailable));
    const int loads = rig.api().count(QStringLiteral("listOwnerProposals"));
    press(QStringLiteral("owner-approve"));
    giveReason(QStringLiteral("ok"));
    QTRY_VERIFY(rig.toastText().startsWith(QStringLiteral("Service unavailable.")));
    QCOMPARE(tab->refusalFor(QStringLiteral("p-1")), QString());
    QCOMPARE(rig.api().count(QStringLiteral("listOwnerProposals")), loads);
    QVERIFY(!rig.mode.frozen());
  }

  // Covers the three outcomes: a self-approval reason gives a text even under FAILED_PRECONDITION,
  // PERMISSION_DENIED gives one without a specific reason, and any other failure, here NOT_FOUND,
  // gives an empty string. Both codes travel as int and the reason is cast back in the test.
  void refusalText_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("expected");
    QTest::newRow("self-approval reason")
        << int(ApiException::kFailedPrecondition) << int(pb::ERROR_REASON_SELF_APPROVAL)
        << QStringLiteral("FAILED_PRECONDITION self-approval: refused by the test");
    QTest::newRow("permission denied")
        << int(ApiException::kPermissionDenied) << int(pb::ERROR_REASON_UNSPECIFIED)
        << QStringLiteral("PERMISSION_DENIED permission-denied: refused by the test");
    QTest::newRow("anything else") << int(ApiException::kNotFound) << int(pb::ERROR_REASON_UNSPECIFIED)
                                   << QString();
  }
  void refusalText() {
    QFETCH(int, code);
    QFETCH(int, reason);
    QFETCH(QString, expected);
    QCOMPARE(ActionsTab::refusalText(refusalOf(code, pb::ErrorReason(reason))), expected);
  }

  // The error pane is for a tab that has never had a list. Once a load has succeeded, even with no
  // proposals, a failed refresh leaves what is shown in place.
  void listFailureShowsThePaneOnlyWithNothingShown() {
    OwnerTabRig rig;
    rig.api().nextFailure.insert(QStringLiteral("listOwnerProposals"), refusalOf(ApiException::kUnavailable));
    auto* tab = rig.open<ActionsTab>(makeActionsTab);
    QTRY_VERIFY(findShown(QStringLiteral("error-pane")));
    // The scripted failure is used up by the first load, so the retry succeeds.
    press(QStringLiteral("error-retry"));
    QTRY_VERIFY(findShown(QStringLiteral("owner-proposals-empty")));
    rig.api().nextFailure.insert(QStringLiteral("listOwnerProposals"), refusalOf(ApiException::kUnavailable));
    QSignalSpy finished(tab, &ActionsTab::listFinished);
    press(QStringLiteral("owner-refresh"));
    // listFinished comes after a failed load too, so waiting for it makes sure the failure has
    // been handled before the pane is looked for.
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(findShown(QStringLiteral("owner-proposals-empty")));
    QVERIFY(!findShown(QStringLiteral("error-pane")));
  }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(ActionsTabTest)
#include "actions_tab_test.moc"
