/*
 * Drives the proposals screen in a shown window with real key and mouse events, and compares what
 * an operator would see with what reached a scripted backend. Each test gets fresh objects from
 * init(), then open() signs in, scripts the proposals and shows the screen inside a toast host.
 * Lists and decisions can be held in the backend and released one by one, which lets a test look
 * at the screen while a call is still running. Because answers arrive through the event loop,
 * expected changes are polled for with the QTRY macros, and checks that nothing happened come
 * after the pending events have been processed. cleanup() takes everything down in an order that
 * outlives the screen's raw pointers.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "support/scripted_proposals.h"
#include "ui/controls/button_base.h"
#include "ui/controls/card_focus_mark.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/toast_host.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/proposals/proposals_screen.h"

namespace pb = varnet::activation::v1;

namespace {

// Shared by the scripted failures and the expected texts, so a match proves that the server's own
// message reached the screen behind its code and reason prefix.
const QString kRefusalText = QStringLiteral("refused by the test");

// A visible widget named key in any open window (dialogs included).
template <class T = QWidget>
T* findShown(const QString& key) {
  // The search covers the descendants of each window, so a top-level widget is not found by its
  // own name. Visibility is tested on the match as well as on the window, because a widget can
  // exist in the tree while it is hidden.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (T* found : top->findChildren<T*>(key))
      if (found->isVisible()) return found;
  }
  return nullptr;
}

// Returns the first visible dialog in no defined order, so the tests using it rely on having at
// most one open at a time.
QDialog* openDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

}  // namespace

// The helpers read the screen through object names such as "proposal-approve-prp_1", so a renamed
// widget makes a lookup return null here instead of failing to compile.
class ProposalsScreenTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Session> m_session;
  std::unique_ptr<ServiceMode> m_mode;
  std::unique_ptr<ShellNavigation> m_navigation;
  std::unique_ptr<ScriptedProposalsBackend> m_backend;
  std::unique_ptr<ToastHost> m_host;
  // Does not own the screen, which is handed to the host in open(). The pointer clears itself when
  // the screen is destroyed, so it cannot dangle after m_host is reset.
  QPointer<ProposalsScreen> m_screen;

  ScriptedProposals& api() { return m_backend->activationApi; }

  // The screen for a signed-in role over the given proposals, shown and waiting for its first list
  // unless lists are held.
  ProposalsScreen* open(const QString& role, QList<pb::Proposal> proposals, bool holdLists = false,
                        const QString& subject = QStringLiteral("borel")) {
    // The session and the script are set up before the screen is built, so its first list request
    // already meets the right role, proposals and hold flag. Failure is reported by returning
    // null, because QVERIFY needs a function returning void; callers therefore wrap the call in
    // QVERIFY.
    m_session->signIn(signedInAs(role, subject));
    api().proposals = std::move(proposals);
    api().holdLists = holdLists;
    m_host = std::make_unique<ToastHost>();
    m_screen = new ProposalsScreen(AppContext{.session = m_session.get(),
                                              .serviceMode = m_mode.get(),
                                              .backend = m_backend.get(),
                                              .navigation = m_navigation.get()});
    m_host->setContent(m_screen);
    m_host->resize(900, 700);
    m_host->show();
    m_host->activateWindow();
    if (!QTest::qWaitForWindowActive(m_host.get())) return nullptr;
    // A held list would never arrive within the wait, so with holdLists the caller must release
    // request 0 itself and wait for its effect.
    if (!holdLists && !QTest::qWaitFor([this] { return m_screen->proposals().has_value(); })) return nullptr;
    return m_screen;
  }
  ProposalCard* card(const QString& id) const {
    return m_screen->findChild<ProposalCard*>(QStringLiteral("proposal-") + id);
  }
  ButtonBase* button(const char* kind, const QString& id) const {
    return m_screen->findChild<ButtonBase*>(QStringLiteral("proposal-") + QLatin1String(kind) +
                                            QLatin1Char('-') + id);
  }
  // An empty result can mean no refusal, but also no card at all. A test that expects the refusal
  // to be gone has to check separately that the card is still there.
  QString refusalOn(const QString& id) const {
    ProposalCard* shown = card(id);
    auto* notice = shown ? shown->findChild<QWidget*>(QStringLiteral("proposal-refusal")) : nullptr;
    auto* title = notice ? notice->findChild<QLabel*>(QStringLiteral("notice-title")) : nullptr;
    return title ? title->text() : QString();
  }
  // Walks the screen's proposals in their own order and keeps those that have a card widget, so
  // one comparison covers both the data and the cards built from it. Before the first list has
  // loaded the result is empty.
  QStringList cardIds() const {
    QStringList ids;
    for (const pb::Proposal& p : m_screen->proposals().value_or(QList<pb::Proposal>()))
      if (card(QString::fromStdString(p.id()))) ids.append(QString::fromStdString(p.id()));
    return ids;
  }
  QString toastText() const { return m_host->hasToast() ? m_host->currentToast()->message : QString(); }
  QWidget* list() const { return m_screen->findChild<QWidget*>(QStringLiteral("proposals-list")); }
  // Keys go straight to the list, whichever widget has the focus. Passing key checks therefore say
  // nothing about focus, which the tests verify on its own.
  void key(Qt::Key k, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(list(), k);
  }
  // Types a reason into the open reason dialog and confirms it.
  void answerReason(const QString& reason = QStringLiteral("checked with the customer")) {
    // A failed check in a helper leaves the helper, not the test, so callers follow up with a
    // check of the decision's effect. The wait allows for a dialog that opens after the click or
    // key press has returned.
    QTRY_VERIFY(findShown<QPlainTextEdit>(QStringLiteral("reason-field")));
    QTest::keyClicks(findShown<QPlainTextEdit>(QStringLiteral("reason-field")), reason);
    QTest::mouseClick(findShown(QStringLiteral("reason-confirm")), Qt::LeftButton);
  }
  // The click has to return while the reason dialog is open, since the tests fill that dialog in
  // afterwards; a dialog run in a blocking loop would hang here. The enabled check names the cause
  // early, as a click on a disabled button would do nothing.
  void press(QWidget* widget) {
    QVERIFY(widget);
    QVERIFY(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  // True as soon as one approve or reject button is enabled. Its negation is the strong form: it
  // proves that none is, though it also holds when there are no such buttons.
  bool controlsEnabled() const {
    for (ButtonBase* b : m_screen->findChildren<ButtonBase*>())
      if (b->objectName().startsWith(QLatin1String("proposal-approve-")) ||
          b->objectName().startsWith(QLatin1String("proposal-reject-")))
        if (b->isEnabled()) return true;
    return false;
  }

 private slots:
  // Qt Test calls this before every test function and again for each data row, so no scripted
  // state carries over. The session comes before the navigation, which is given a pointer to it.
  void init() {
    m_session = std::make_unique<Session>();
    m_mode = std::make_unique<ServiceMode>();
    m_navigation = std::make_unique<ShellNavigation>(m_session.get());
    m_backend = std::make_unique<ScriptedProposalsBackend>();
  }
  void cleanup() {
    // The host goes first because the screen inside it holds raw pointers to the session, mode,
    // navigation and backend, which must outlive it.
    m_host.reset();
    // A test that failed halfway can leave its dialog open, and openDialog() in the next test
    // would then find the wrong one.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(top)) top->deleteLater();
    // Deferred deletes are not delivered by a plain processEvents(), so they are requested by type
    // to have the dialogs gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_backend.reset();
    m_navigation.reset();
    m_mode.reset();
    m_session.reset();
  }

  void roleLineAndControlsForEveryRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("line");
    QTest::newRow("approver") << "approver"
                              << "You hold the approver role: you may approve or reject proposals made by "
                                 "someone else.";
    QTest::newRow("agent") << "agent"
                           << "Your role (agent) can propose but not decide. Decisions here will be refused "
                              "by the server.";
    // Role names are compared exactly: "Approver" is treated like a role that cannot decide, and
    // the line repeats it as it was given.
    QTest::newRow("letter case counts") << "Approver"
                                        << "Your role (Approver) can propose but not decide. Decisions here "
                                           "will be refused by the server.";
  }
  void roleLineAndControlsForEveryRole() {
    QFETCH(QString, role);
    QFETCH(QString, line);
    QVERIFY(open(role, {scripted::proposal(QStringLiteral("prp_1"))}));
    QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("proposals-role"))->text(), line);
    // The service decides who may decide: everybody gets the controls.
    QVERIFY(button("approve", QStringLiteral("prp_1"))->isEnabled());
    QVERIFY(button("reject", QStringLiteral("prp_1"))->isEnabled());
    // The first request asks for waiting proposals by naming that one state. An empty state list,
    // as sent by the toggle test, asks for all of them.
    QCOMPARE(api().listRequests.front(), QList<pb::ProposalState>{pb::PROPOSAL_STATE_PROPOSED});
  }

  void firstLoadFailureShowsThePaneAndRetryLoads() {
    // The refusal is in place before the screen exists, and the list is held so that open() does
    // not wait for proposals that this failure will not deliver.
    api().refuseLists = std::make_exception_ptr(ApiException(ApiException::kUnavailable, kRefusalText));
    QVERIFY(open(QStringLiteral("approver"), {}, true));
    api().releaseList(0);
    QTRY_VERIFY(findShown(QStringLiteral("error-pane")));
    QVERIFY(!findShown(QStringLiteral("proposals-list")));

    api().refuseLists = nullptr;
    api().holdLists = false;
    QTest::mouseClick(findShown(QStringLiteral("error-retry")), Qt::LeftButton);
    QTRY_VERIFY(findShown(QStringLiteral("proposals-empty")));
    QCOMPARE(findShown<QLabel>(QStringLiteral("proposals-empty"))->text(),
             QStringLiteral("Nothing is waiting for a decision."));

    // With a list shown, a failed reload changes nothing visible.
    api().proposals = {scripted::proposal(QStringLiteral("prp_1"))};
    // The backend now has a proposal to offer, so a reload that wrongly got through would replace
    // the empty text and be noticed.
    api().refuseLists = std::make_exception_ptr(ApiException(ApiException::kUnavailable, kRefusalText));
    QTest::mouseClick(findShown(QStringLiteral("proposals-refresh")), Qt::LeftButton);
    // Nothing visible marks the end of a failed reload, so the answer count does: the first
    // failure, the retry and this refresh make 3.
    QTRY_COMPARE(api().listsAnswered, 3);
    QVERIFY(findShown(QStringLiteral("proposals-empty")));
    QVERIFY(!findShown(QStringLiteral("error-pane")));
  }

  void showDecidedListsEveryStateWithoutControls() {
    QVERIFY(open(QStringLiteral("approver"),
                 {scripted::proposal(QStringLiteral("prp_w")),
                  scripted::proposal(QStringLiteral("prp_a"), QStringLiteral("device.remove"),
                                     QStringLiteral("anvik"), pb::PROPOSAL_STATE_APPROVED),
                  scripted::proposal(QStringLiteral("prp_r"), QStringLiteral("device.remove"),
                                     QStringLiteral("anvik"), pb::PROPOSAL_STATE_REJECTED),
                  scripted::proposal(QStringLiteral("prp_e"), QStringLiteral("device.remove"),
                                     QStringLiteral("anvik"), pb::PROPOSAL_STATE_EXPIRED)}));
    QCOMPARE(cardIds(), QStringList{QStringLiteral("prp_w")});
    auto* toggle = m_screen->findChild<PillToggle*>(QStringLiteral("proposals-show-decided"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isSelected());
    // Four cards are the waiting one plus one each for approved, rejected and expired.
    QTRY_COMPARE(cardIds().size(), 4);
    QCOMPARE(api().listRequests.back(), QList<pb::ProposalState>{});
    for (const char* id : {"prp_a", "prp_r", "prp_e"}) {
      QVERIFY(!button("approve", QLatin1String(id)));
      QVERIFY(!button("reject", QLatin1String(id)));
    }
    QVERIFY(card(QStringLiteral("prp_a"))
                ->findChild<QLabel*>(QStringLiteral("proposal-history"))
                ->text()
                .contains(QStringLiteral("decided by borel")));
    // The controls depend on each proposal's state, not on the toggle: the waiting card keeps its
    // buttons in the mixed list.
    QVERIFY(button("approve", QStringLiteral("prp_w")));
  }

  // Toggling twice quickly: the answer for "all states" arriving after the one for "waiting" would
  // show decided proposals under a switched-off toggle.
  void lateAnswerOfTheOtherFilterIsDropped() {
    QVERIFY(open(QStringLiteral("approver"),
                 {scripted::proposal(QStringLiteral("prp_w")),
                  scripted::proposal(QStringLiteral("prp_a"), QStringLiteral("device.remove"),
                                     QStringLiteral("anvik"), pb::PROPOSAL_STATE_APPROVED)},
                 true));
    api().releaseList(0);
    QTRY_COMPARE(cardIds(), QStringList{QStringLiteral("prp_w")});
    auto* toggle = m_screen->findChild<PillToggle*>(QStringLiteral("proposals-show-decided"));
    // Requests are numbered in the order sent: 0 was the first load, 1 is the toggle going on (all
    // states) and 2 is it going off again (waiting).
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(api().listRequests.size(), size_t(3));
    // The newer request is answered first, then the outdated one. If the screen applied whatever
    // came last, prp_a would appear beside prp_w.
    api().releaseList(2);
    QTRY_COMPARE(api().listsAnswered, 2);
    api().releaseList(1);
    QTRY_COMPARE(api().listsAnswered, 3);
    // Gives the screen the chance to act on the late answer, so that the unchanged list below
    // means it was dropped and not merely still queued.
    QCoreApplication::processEvents();
    QCOMPARE(cardIds(), QStringList{QStringLiteral("prp_w")});
  }

  void approveAsksTheReasonThenToastsAndReloads() {
    QVERIFY(open(QStringLiteral("approver"),
                 {scripted::proposal(QStringLiteral("prp_1")), scripted::proposal(QStringLiteral("prp_2"))}));
    // Starting frozen serves two checks: press() shows that the button still works in that mode,
    // and the later check sees the mode cleared by an accepted decision.
    m_mode->setFrozen(true);
    api().holdDecisions = true;
    press(button("approve", QStringLiteral("prp_1")));
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->windowTitle(), QStringLiteral("Approve: device.remove"));
    // The surrounding spaces are there to be trimmed: the backend must receive "box is back".
    answerReason(QStringLiteral("  box is back  "));
    QTRY_COMPARE(api().decisions.size(), size_t(1));
    QCOMPARE(api().decisions.front().id, QStringLiteral("prp_1"));
    QVERIFY(api().decisions.front().approve);
    QCOMPARE(api().decisions.front().reason, QStringLiteral("box is back"));
    // One decision at a time: every control waits for it and for the reload after it.
    QCOMPARE(m_screen->deciding(), QStringLiteral("prp_1"));
    QVERIFY(!controlsEnabled());

    // Holding the reload opens up the stretch between the accepted decision and the new list, in
    // which the toast is already shown but the controls must stay disabled.
    api().holdLists = true;
    api().releaseDecision();
    QTRY_COMPARE(toastText(), QStringLiteral("Approved prp_1"));
    QVERIFY(!m_mode->frozen());
    // One request from open() and one reload after the decision; the reload is therefore index 1
    // when it is released below.
    QCOMPARE(api().listRequests.size(), size_t(2));
    QVERIFY(!controlsEnabled());
    api().releaseList(1);
    QTRY_VERIFY(m_screen->deciding().isEmpty());
    QCOMPARE(cardIds(), QStringList{QStringLiteral("prp_2")});
    QVERIFY(controlsEnabled());
  }

  void cancellingTheReasonSendsNothing() {
    QVERIFY(open(QStringLiteral("approver"), {scripted::proposal(QStringLiteral("prp_1"))}));
    press(button("reject", QStringLiteral("prp_1")));
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->windowTitle(), QStringLiteral("Reject: device.remove"));
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!openDialog());
    // Lets a decision that was sent by mistake reach the backend before the record is checked for
    // being empty.
    QCoreApplication::processEvents();
    QVERIFY(api().decisions.empty());
    QVERIFY(controlsEnabled());
  }

  void refusalOfTheRightShowsOnThatCardOnly_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("permission denied")
        << 7 << int(pb::ERROR_REASON_NEEDS_APPROVER) << "PERMISSION_DENIED needs-approver: " + kRefusalText;
    // The reason is enough to put a refusal on the card even though the code is 9. In the row
    // after it the code 7 is enough by itself, and the reason part of the text is then derived
    // from the code.
    QTest::newRow("self-approval under another code")
        << 9 << int(pb::ERROR_REASON_SELF_APPROVAL) << "FAILED_PRECONDITION self-approval: " + kRefusalText;
    QTest::newRow("code 7 without a reason")
        << 7 << int(pb::ERROR_REASON_UNSPECIFIED) << "PERMISSION_DENIED permission-denied: " + kRefusalText;
  }
  void refusalOfTheRightShowsOnThatCardOnly() {
    QFETCH(int, code);
    QFETCH(int, reason);
    QFETCH(QString, text);
    // The refused card sits between two others, so a refusal that landed on a neighbour on either
    // side would show up.
    QVERIFY(open(QStringLiteral("agent"),
                 {scripted::proposal(QStringLiteral("prp_1")), scripted::proposal(QStringLiteral("prp_2")),
                  scripted::proposal(QStringLiteral("prp_3"))},
                 false, QStringLiteral("anvik")));
    api().nextDecisionFailure =
        std::make_exception_ptr(ApiException(code, kRefusalText, pb::ErrorReason(reason)));
    press(button("approve", QStringLiteral("prp_2")));
    answerReason();
    QTRY_COMPARE(refusalOn(QStringLiteral("prp_2")), text);
    QTRY_VERIFY(m_screen->deciding().isEmpty());
    QCOMPARE(refusalOn(QStringLiteral("prp_1")), QString());
    QCOMPARE(refusalOn(QStringLiteral("prp_3")), QString());
    QCOMPARE(toastText(), QString());

    // Kept across reloads.
    QTest::mouseClick(findShown(QStringLiteral("proposals-refresh")), Qt::LeftButton);
    QTRY_COMPARE(api().listsAnswered, 2);
    QCOMPARE(refusalOn(QStringLiteral("prp_2")), text);

    // A new decision on it clears it while the call runs.
    api().holdDecisions = true;
    press(button("approve", QStringLiteral("prp_2")));
    answerReason();
    QTRY_COMPARE(api().decisions.size(), size_t(2));
    QCOMPARE(refusalOn(QStringLiteral("prp_2")), QString());
    // refusalOn() is also empty for a missing card, so this rules out that the notice vanished
    // together with its card.
    QVERIFY(card(QStringLiteral("prp_2")));
    api().releaseDecision();
    QTRY_VERIFY(m_screen->deciding().isEmpty());
  }

  // After a decision by a card's button the list jumped and the refusal on the decided card went
  // out of sight; focus went nowhere to be seen.
  void decidedCardKeepsItsPlaceAndTheFocus_data() {
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("decided");  // the card decided, of twelve
    QTest::newRow("approved, mid-list") << false << 6;
    QTest::newRow("refused, mid-list") << true << 6;
    // The last card has nothing below it to scroll into view, which makes it the hard case for
    // showing a notice. It is tried as refused because the approved path looks for card decided +
    // 1, and there is no thirteenth.
    QTest::newRow("refused, last card") << true << 12;
  }
  void decidedCardKeepsItsPlaceAndTheFocus() {
    QFETCH(bool, refused);
    QFETCH(int, decided);
    QList<pb::Proposal> proposals;
    for (int i = 1; i <= 12; ++i) proposals.append(scripted::proposal(QStringLiteral("prp_%1").arg(i)));
    QVERIFY(open(QStringLiteral("agent"), proposals, false, QStringLiteral("anvik")));
    // The lower window makes the twelve cards overflow, so that there is a scroll position to
    // keep.
    m_host->resize(900, 420);
    if (refused)
      api().nextDecisionFailure =
          std::make_exception_ptr(ApiException(7, kRefusalText, pb::ERROR_REASON_NEEDS_APPROVER));
    const QString id = QStringLiteral("prp_%1").arg(decided);
    auto* scroll = m_screen->findChild<QScrollArea*>(QStringLiteral("proposals-scroll"));
    QWidget* viewport = scroll->viewport();
    // The operator scrolls the card's button to the foot of the view and clicks it.
    QTRY_VERIFY(card(id) && card(id)->isVisible());
    ButtonBase* approve = button("approve", id);
    // Puts the button's lower edge 4 pixels above the foot of the view. With that edge at 1500 in
    // the content and a viewport 300 high, the value is 1500 - 300 + 4 = 1204 and the edge shows
    // at 296. The scroll bar limits the value to its own range.
    scroll->verticalScrollBar()->setValue(approve->mapTo(scroll->widget(), QPoint(0, approve->height())).y() -
                                          viewport->height() + 4);
    // Measured after scrolling and before the click, in viewport coordinates, so it is the place
    // on screen that the later positions are compared with.
    const int cardTop = card(id)->mapTo(viewport, QPoint(0, 0)).y();
    press(approve);
    answerReason();
    QTRY_VERIFY(m_screen->deciding().isEmpty());
    if (!refused) {
      QTRY_COMPARE(cardIds().size(), 11);
      // The next card stands where the decided one stood, and holds the keyboard's focus.
      const QString next = QStringLiteral("prp_%1").arg(decided + 1);
      // Removing card 6 pulls card 7 up by itself, so the tops are equal provided that the scroll
      // position survives the rebuild of the list.
      QCOMPARE(card(next)->mapTo(viewport, QPoint(0, 0)).y(), cardTop);
      // focusWidget() tells which widget the window would give the focus to, even while the window
      // is inactive after the dialog. hasFocus() needs an active window, hence the activation
      // before the second check.
      QCOMPARE(m_host->focusWidget(), list());
      m_host->activateWindow();
      QTRY_VERIFY(list()->hasFocus());
      QCOMPARE(m_screen->currentId(), next);
      QCOMPARE(m_screen->findChild<CardFocusMark*>()->target(), card(next));
      return;
    }
    QTRY_COMPARE(refusalOn(id), "PERMISSION_DENIED needs-approver: " + kRefusalText);
    QWidget* refusal = card(id)->findChild<QWidget*>(QStringLiteral("proposal-refusal"));
    QTRY_VERIFY(refusal->isVisible());
    // isVisible() stays true for a widget scrolled out of sight, so the notice's rectangle is
    // mapped into the viewport and must lie wholly inside it.
    const QRect shown(refusal->mapTo(viewport, QPoint(0, 0)), refusal->size());
    QVERIFY2(viewport->rect().contains(shown), qPrintable(QStringLiteral("refusal at %1..%2 of %3")
                                                              .arg(shown.top())
                                                              .arg(shown.bottom())
                                                              .arg(viewport->height())));
    // The card itself moved up no further than it had to.
    QVERIFY(card(id)->mapTo(viewport, QPoint(0, 0)).y() <= cardTop);
    QCOMPARE(m_host->focusWidget(), list());
    m_host->activateWindow();
    QTRY_VERIFY(list()->hasFocus());
    QCOMPARE(m_screen->currentId(), id);
  }

  void otherFailuresGoToTheErrorToast() {
    QVERIFY(open(QStringLiteral("approver"), {scripted::proposal(QStringLiteral("prp_1"))}));
    // This has the same code name as the self-approval refusal but another reason, and that reason
    // sends it to the toast instead of the card.
    api().nextDecisionFailure = std::make_exception_ptr(
        ApiException(ApiException::kFailedPrecondition, QStringLiteral("proposal prp_1 is already expired"),
                     pb::ERROR_REASON_INVALID_STATE));
    press(button("reject", QStringLiteral("prp_1")));
    answerReason();
    QTRY_COMPARE(toastText(),
                 QStringLiteral("FAILED_PRECONDITION invalid-state: proposal prp_1 is already expired"));
    QTRY_VERIFY(m_screen->deciding().isEmpty());
    QCOMPARE(refusalOn(QStringLiteral("prp_1")), QString());
    QVERIFY(controlsEnabled());
    // The single request is the one from open(): a failed decision gives the controls back without
    // reloading the list.
    QCOMPARE(api().listRequests.size(), size_t(1));
  }

  void downThreeTimesThenAOpensTheThirdCardsApproval() {
    // Each proposal has its own action, so the dialog title reveals which card the key acted on.
    QVERIFY(open(QStringLiteral("approver"),
                 {scripted::proposal(QStringLiteral("prp_1"), QStringLiteral("device.remove")),
                  scripted::proposal(QStringLiteral("prp_2"), QStringLiteral("device.replace")),
                  scripted::proposal(QStringLiteral("prp_3"), QStringLiteral("device.activate")),
                  scripted::proposal(QStringLiteral("prp_4"), QStringLiteral("keys.rotate"))}));
    QTRY_VERIFY(list()->hasFocus());
    // The list has the focus but no current card yet; the first Down picks the first card instead
    // of moving past it.
    QCOMPARE(m_screen->currentId(), QString());
    key(Qt::Key_Down);
    QCOMPARE(m_screen->currentId(), QStringLiteral("prp_1"));
    auto* mark = m_screen->findChild<CardFocusMark*>();
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->target(), card(QStringLiteral("prp_1")));
    key(Qt::Key_Down, 2);
    QCOMPARE(m_screen->currentId(), QStringLiteral("prp_3"));
    QCOMPARE(mark->target(), card(QStringLiteral("prp_3")));
    key(Qt::Key_A);
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->windowTitle(), QStringLiteral("Approve: device.activate"));
    answerReason();
    QTRY_COMPARE(api().decisions.size(), size_t(1));
    QCOMPARE(api().decisions.front().id, QStringLiteral("prp_3"));
    QVERIFY(api().decisions.front().approve);

    // The decided card left the list: the current card is the one now in its place.
    QTRY_VERIFY(m_screen->deciding().isEmpty());
    // prp_3 stood third, and prp_4 moves up into third place. The current position is kept, not
    // reset to the top.
    QCOMPARE(cardIds(),
             (QStringList{QStringLiteral("prp_1"), QStringLiteral("prp_2"), QStringLiteral("prp_4")}));
    QCOMPARE(m_screen->currentId(), QStringLiteral("prp_4"));
    // The list has the window's focus back once the window is active again.
    QCOMPARE(m_host->focusWidget(), list());
    m_host->activateWindow();
    QTRY_VERIFY(list()->hasFocus());
    QTRY_COMPARE(mark->target(), card(QStringLiteral("prp_4")));
  }

  void keysMoveWithinTheListAndRejectAsks_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("current");
    QTest::newRow("end") << QList<int>{Qt::Key_End} << "prp_3";
    QTest::newRow("home after end") << QList<int>{Qt::Key_End, Qt::Key_Home} << "prp_1";
    // Four presses on three cards go prp_1, prp_2, prp_3 and then stay, so there is no wrap to the
    // top. The next row goes prp_1, prp_2, prp_1 and stays there.
    QTest::newRow("down stops at the last")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "prp_3";
    QTest::newRow("up stops at the first")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up} << "prp_1";
    QTest::newRow("first up picks the first") << QList<int>{Qt::Key_Up} << "prp_1";
  }
  void keysMoveWithinTheListAndRejectAsks() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, current);
    QVERIFY(open(QStringLiteral("approver"),
                 {scripted::proposal(QStringLiteral("prp_1")), scripted::proposal(QStringLiteral("prp_2")),
                  scripted::proposal(QStringLiteral("prp_3"), QStringLiteral("keys.rotate"))}));
    QTRY_VERIFY(list()->hasFocus());
    for (int k : keys) key(Qt::Key(k));
    QCOMPARE(m_screen->currentId(), current);
    key(Qt::Key_R);
    QTRY_VERIFY(openDialog());
    // The rows end on cards with different actions, so the check stops at the part of the title
    // they share.
    QVERIFY(openDialog()->windowTitle().startsWith(QStringLiteral("Reject: ")));
  }

  void lettersDoNothingOnDecidedCardsOrWhileDeciding() {
    QVERIFY(open(QStringLiteral("approver"),
                 {scripted::proposal(QStringLiteral("prp_1")),
                  scripted::proposal(QStringLiteral("prp_a"), QStringLiteral("device.remove"),
                                     QStringLiteral("anvik"), pb::PROPOSAL_STATE_APPROVED)}));
    QTest::mouseClick(m_screen->findChild<PillToggle*>(QStringLiteral("proposals-show-decided")),
                      Qt::LeftButton);
    QTRY_COMPARE(cardIds().size(), 2);
    list()->setFocus();
    // End lands on the approved card, the second of two. A and R must be ignored there, although
    // it can be the current card.
    key(Qt::Key_End);
    QCOMPARE(m_screen->currentId(), QStringLiteral("prp_a"));
    key(Qt::Key_A);
    key(Qt::Key_R);
    QCoreApplication::processEvents();
    QVERIFY(!openDialog());

    // The held decision keeps the screen in its deciding state, so that R can be pressed on a
    // waiting card while the call is still running.
    api().holdDecisions = true;
    key(Qt::Key_Home);
    key(Qt::Key_A);
    answerReason();
    QTRY_COMPARE(m_screen->deciding(), QStringLiteral("prp_1"));
    QCOMPARE(m_host->focusWidget(), list());
    m_host->activateWindow();
    QTRY_VERIFY(list()->hasFocus());
    key(Qt::Key_R);
    QCoreApplication::processEvents();
    QVERIFY(!openDialog());
    api().releaseDecision();
    QTRY_VERIFY(m_screen->deciding().isEmpty());
    // The one decision recorded is the approval of prp_1; the letters pressed at the wrong moments
    // added none.
    QCOMPARE(api().decisions.size(), size_t(1));
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProposalsScreenTest)
#include "proposals_screen_test.moc"
