/*
 * Checks how a reconciliation run is shown and how the tab starts one. The card is tested alone on
 * runs built by hand, while the tab runs on the demo backend inside a rig that can hold a named
 * call back or make its next one fail. Holding or failing has to be set up before the click or the
 * opening that sends the call. A successful run fills the last-run card and replaces the loader of
 * the runs list, whereas a failed run leaves both as they were.
 */
#include <QPointer>
#include <QTest>

#include "ui/controls/pill_toggle.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/screens/common/loader.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner/reconciliation/reconciliation_card.h"
#include "ui/screens/owner/reconciliation/reconciliation_tab.h"
#include "ui/screens/owner_tab_rig.h"

namespace pb = varnet::activation::v1;

namespace {

// Builds a run with 40 devices on the service's side and 41 on the gateway's, or 0 when the
// gateway is unreachable. Differences are numbered from zero, so 2 gives dev-0 and dev-1. The
// repair proposal is touched only on request, because calling its mutable accessor is enough to
// make the field present.
pb::Reconciliation runOf(bool reachable, int differences, bool withProposal = false) {
  pb::Reconciliation run;
  run.set_id("rec_test");
  run.set_gateway_reachable(reachable);
  run.set_service_devices(40);
  run.set_gateway_devices(reachable ? 41 : 0);
  for (int i = 0; i < differences; ++i) {
    pb::Difference* d = run.add_differences();
    d->set_device_id("dev-" + std::to_string(i));
    d->set_field("status");
  }
  if (withProposal) {
    run.mutable_repair_proposal()->set_id("prp_repair");
    run.mutable_repair_proposal()->set_action("reconciliation.repair");
    run.mutable_repair_proposal()->set_state(pb::PROPOSAL_STATE_PROPOSED);
  }
  return run;
}

// Hidden labels are skipped, so an empty result means that no runs list is on show at present. The
// tests use this both to see the old list go and to compare the title before and after a run.
QString runsTitle(QWidget* tab) {
  for (StyledLabel* label : tab->findChildren<StyledLabel*>())
    if (label->isVisible() && label->text().startsWith(QLatin1String("Runs ("))) return label->text();
  return {};
}

}  // namespace

class ReconciliationTabTest final : public QObject {
  Q_OBJECT

 private slots:
  // The rows fix the precedence: an unreachable gateway decides the verdict whatever the
  // differences. With 3 differences listed the chip still says "gateway unreachable", and with
  // none it does not say "agree".
  void verdicts_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("differences");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::newRow("reachable, nothing differs")
        << true << 0 << QStringLiteral("agree") << QStringLiteral("good");
    QTest::newRow("reachable, two differ")
        << true << 2 << QStringLiteral("2 difference(s)") << QStringLiteral("bad");
    QTest::newRow("unreachable, nothing found")
        << false << 0 << QStringLiteral("gateway unreachable") << QStringLiteral("bad");
    QTest::newRow("unreachable, differences listed")
        << false << 3 << QStringLiteral("gateway unreachable") << QStringLiteral("bad");
  }
  void verdicts() {
    QFETCH(bool, reachable);
    QFETCH(int, differences);
    QFETCH(QString, label);
    QFETCH(QString, tone);
    ReconciliationCard card(runOf(reachable, differences), false);
    auto* chip = card.findChild<ToneChip*>(QStringLiteral("reconciliation-verdict"));
    QVERIFY(chip);
    QCOMPARE(chip->label(), label);
    QCOMPARE(chip->tone(), tone);
  }

  void repairProposalCardOnlyWhenTheRunCarriesOne_data() {
    QTest::addColumn<bool>("withProposal");
    // Both rows use a run with 2 differences, so differences alone must not bring up a proposal
    // card.
    QTest::newRow("none, with differences") << false;
    QTest::newRow("proposed") << true;
  }
  void repairProposalCardOnlyWhenTheRunCarriesOne() {
    QFETCH(bool, withProposal);
    ReconciliationCard card(runOf(true, 2, withProposal), true);
    QCOMPARE(card.findChildren<ProposalCard*>().size(), withProposal ? 1 : 0);
    // Decided elsewhere: the card carries no decision control.
    QCOMPARE(card.findChildren<PrimaryButton*>().size(), 0);
  }

  void runShowsJustNowAndReloadsTheRunsFromScratch() {
    OwnerTabRig rig;
    auto* tab = rig.open<ReconciliationTab>(makeReconciliationTab);
    // Checked straight after opening, without waiting: the list is asked for as the tab is made,
    // and nothing else is.
    QCOMPARE(rig.api().calls, QStringList{QStringLiteral("listReconciliations")});
    QTRY_VERIFY(tab->runsLoader()->content());
    const QString before = runsTitle(tab);
    QVERIFY(!before.isEmpty());
    // Guarded: a new loader may be made at the address of the old one once it is deleted.
    const QPointer<LoaderBase> firstLoader = tab->runsLoader();

    // Holds the run's answer back so that the busy state can be looked at for as long as the test
    // needs.
    rig.api().held.insert(QStringLiteral("runReconciliation"));
    auto* run = tab->findChild<PrimaryButton*>(QStringLiteral("reconciliation-run"));
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_COMPARE(rig.api().waiting(), 1);
    QVERIFY(run->isBusy());
    // A second click while the button is busy must not start another run, so the count stays at 1.
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(rig.api().count(QStringLiteral("runReconciliation")), 1);
    // The toggle changes nothing for the run in flight.
    QTest::mouseClick(tab->findChild<PillToggle*>(QStringLiteral("reconciliation-propose-repair")),
                      Qt::LeftButton);
    // The record keeps the flag sent with each run. The run went out before the toggle was
    // clicked, so it holds a single false.
    QCOMPARE(rig.api().proposeRepairSent, QList<bool>{false});

    // The list has to be held before the run is released, because the run's end starts the reload.
    // Otherwise the new list could arrive before the spinner is checked.
    rig.api().held.insert(QStringLiteral("listReconciliations"));
    rig.api().releaseOldest();
    QTRY_VERIFY(tab->lastRun().has_value());
    QVERIFY(!run->isBusy());
    auto* justNow = tab->findChild<ReconciliationCard*>(QStringLiteral("reconciliation-last-run"));
    QVERIFY(justNow && justNow->isVisible());
    QCOMPARE(justNow->property("highlighted").toBool(), true);
    // A fresh loader: a spinner until the new list, nothing of the old one.
    QVERIFY(!firstLoader || tab->runsLoader() != firstLoader.data());
    QVERIFY(!tab->runsLoader()->content());
    QVERIFY(runsTitle(tab).isEmpty());
    rig.api().release();
    QTRY_VERIFY(tab->runsLoader()->content());
    // The reloaded list has a different title from the first one, so the old text was not simply
    // shown again.
    QVERIFY(runsTitle(tab) != before);
    QCOMPARE(rig.api().count(QStringLiteral("listReconciliations")), 2);
    // The new run is listed too, not highlighted.
    int listedNew = 0;
    // The search stays inside the loader, so the card of the last run does not count unless the
    // list holds it too. Cards are matched by the id they display.
    for (ReconciliationCard* card : tab->runsLoader()->findChildren<ReconciliationCard*>())
      listedNew +=
          card->findChild<QWidget*>(QStringLiteral("reconciliation-id"))->property("text").toString() ==
          QString::fromStdString(tab->lastRun()->id());
    QCOMPARE(listedNew, 1);

    // The toggle clicked during the first run takes effect now: the second run sends true after
    // the first one's false.
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_COMPARE(rig.api().proposeRepairSent, (QList<bool>{false, true}));
  }

  void failedRunIsAToastAndKeepsWhatIsShown() {
    OwnerTabRig rig;
    auto* tab = rig.open<ReconciliationTab>(makeReconciliationTab);
    QTRY_VERIFY(tab->runsLoader()->content());
    // The loader's address is kept to show that a failed run does not replace it, in contrast to a
    // successful one.
    LoaderBase* loader = tab->runsLoader();
    rig.api().nextFailure.insert(QStringLiteral("runReconciliation"), refusalOf(ApiException::kUnavailable));
    // The spy is made before the click so that the signal cannot be missed. runFinished is emitted
    // for a failed run as well.
    QSignalSpy finished(tab, &ReconciliationTab::runFinished);
    QTest::mouseClick(tab->findChild<PrimaryButton*>(QStringLiteral("reconciliation-run")), Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 1);
    QTRY_VERIFY(rig.toastText().startsWith(QStringLiteral("Service unavailable.")));
    QVERIFY(!tab->lastRun());
    QCOMPARE(tab->runsLoader(), loader);
    QCOMPARE(rig.api().count(QStringLiteral("listReconciliations")), 1);
  }

  void failedListShowsThePaneAndRunStaysUsable() {
    OwnerTabRig rig;
    // Set before the tab is opened, since opening sends the list call that has to fail.
    rig.api().nextFailure.insert(QStringLiteral("listReconciliations"),
                                 refusalOf(ApiException::kUnavailable));
    auto* tab = rig.open<ReconciliationTab>(makeReconciliationTab);
    QTRY_VERIFY(findShown(QStringLiteral("error-pane")));
    auto* run = tab->findChild<PrimaryButton*>(QStringLiteral("reconciliation-run"));
    // The run button does not depend on the list having loaded, so the operator can still run from
    // the error state.
    QVERIFY(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY(tab->lastRun().has_value());
    // The reload after the run also clears the failure: the new loader gets its content and the
    // error pane goes.
    QTRY_VERIFY(tab->runsLoader()->content());
    QVERIFY(!findShown(QStringLiteral("error-pane")));
  }
};

QTEST_MAIN(ReconciliationTabTest)
#include "reconciliation_tab_test.moc"
