/*
 * Checks the activation screen through its widgets: a test scripts the backend's answers, fills
 * the form with clicks and key strokes, and reads the outcome from the screen and from the calls
 * the backend recorded. Most tests build a Rig, which shows the screen in a window with a poll
 * interval of 1 ms, and wait for its form before touching a field. Answers are queued before the
 * submit is pressed. Calls can be held and released later, so a test decides when and in which
 * order late answers arrive. The last two tests build their own setup: one needs the package load
 * to fail first, the other runs against the demo world and its clock.
 */
#include <stdexcept>

#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "fake/fake_demo.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/large_title.h"
#include "ui/controls/pressable.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/toast_host.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/activate/activate_form.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/scripted_activation.h"

namespace pb = varnet::activation::v1;
using namespace std::chrono_literals;

namespace {

// The kind is what the form sorts packages by: "base" and "addon" get rows named after the id, any
// other kind is expected to get none.
pb::Package package(const char* id, const char* kind, int position) {
  pb::Package p;
  p.set_id(id);
  p.set_label(std::string("Package ") + id);
  p.set_kind(kind);
  p.add_bundles("news");
  p.set_position(position);
  return p;
}

// Builds an active device whose push state the caller picks. Its version is 1, so a test that must
// tell one answer from another overwrites the version or passes another id.
pb::Device device(const char* id, pb::PushState push) {
  pb::Device d;
  d.set_id(id);
  d.set_label("Living room");
  d.set_base_package("base.family");
  d.set_status(pb::DEVICE_STATUS_ACTIVE);
  d.mutable_push()->set_state(push);
  d.set_version(1);
  return d;
}

// Gives an answer that carries a device and no proposal. The tests for a proposal build theirs by
// setting the proposal and leaving the device unset, and the screen is expected to tell the two
// apart by that.
pb::ActivateDeviceResponse withDevice(const pb::Device& d) {
  pb::ActivateDeviceResponse answer;
  *answer.mutable_device() = d;
  return answer;
}

// What the first of two activations ends with.
enum class FirstEnd { Unavailable, DeadlineExceeded, OtherFailure, Success, Refused };

}  // namespace

// Lets a data column hold the enum in a QVariant. The macro has to stand at global scope, so it
// follows the closed anonymous namespace.
Q_DECLARE_METATYPE(FirstEnd)

class ActivateScreenTest final : public QObject {
  Q_OBJECT

  struct Rig {
    // The packages are in place before the screen is created, so the first load already finds
    // them. With a poll of 1 ms a whole run of ticks is over within a test's waiting time.
    explicit Rig(QString code = {}, std::chrono::milliseconds poll = 1ms) {
      // Two base packages and two add-ons, plus one of a third kind that must not show up in the
      // form.
      backend.api.packages = {package("base.family", "base", 1), package("base.sports", "base", 2),
                              package("addon.movies", "addon", 3), package("addon.kids", "addon", 4),
                              package("promo.x", "promo", 5)};
      // By default the first poll of a device finds the push synced, which ends the poll. Tests
      // that need a longer poll replace this function before they submit.
      backend.api.deviceAnswer = [](int, const QString&) { return device("dev_1", pb::PUSH_STATE_SYNCED); };
      pages = new PageStack;
      screen = new ActivateScreen(
          AppContext{.session = &session, .serviceMode = &mode, .backend = &backend, .pages = pages},
          ActivateScreen::Options{.code = std::move(code), .pollInterval = poll});
      pages->setHome(screen);
      host.setContent(pages);
      host.resize(800, 900);
      host.show();
    }
    ScriptedActivation& api() { return backend.api; }
    bool waitForm() {
      // The form exists only after the packages have loaded, so each test waits here first. The
      // pointer is checked before use because it turns null when the screen is deleted. Gives
      // false after five seconds without a form.
      return QTest::qWaitFor([this] { return screen && screen->form(); }, 5000);
    }
    template <typename T = QWidget>
    T* key(const QString& name) const {
      // Looks a widget up by object name and type, and gives null when there is none. The tests
      // use that null to show that a section is absent, so a wrong name would make such a check
      // pass for nothing.
      return screen->findChild<T*>(name);
    }
    // Field and inner editor are looked up under one name and told apart by type: AppTextField
    // carries the error, QLineEdit the text.
    QLineEdit* edit(const char* name) const { return key<QLineEdit>(QLatin1String(name)); }
    void tap(QWidget* row) {
      // The click goes to the Pressable inside the row, at the centre in the Pressable's own
      // coordinates. The row must exist and contain one.
      Pressable* pressable = row->findChild<Pressable*>();
      QTest::mouseClick(pressable, Qt::LeftButton, {}, pressable->rect().center());
    }
    void tapKey(const QString& name) { tap(key(name)); }
    // Fills the form and presses "Activate".
    void fill(const QString& code, const QString& base, const QStringList& addons, const QString& label,
              const QString& reference = {}) {
      // Text is typed key by key, so that the editor's own input rules apply as they do for a
      // person. Nothing is sent here: the caller presses submit afterwards, which leaves room to
      // reset the scroll position in between.
      edit("activate-code")->clear();
      QTest::keyClicks(edit("activate-code"), code);
      tapKey(QStringLiteral("activate-base-") + base);
      // A tap toggles the add-on. The rows must be unticked beforehand, or this would untick them.
      for (const QString& addon : addons) tapKey(QStringLiteral("activate-addon-") + addon);
      edit("activate-label")->clear();
      QTest::keyClicks(edit("activate-label"), label);
      edit("activate-reference")->clear();
      QTest::keyClicks(edit("activate-reference"), reference);
    }
    void press() { QTest::mouseClick(key(QStringLiteral("activate-submit")), Qt::LeftButton); }
    // Unticks every add-on that is ticked.
    void untickAddons() {
      // Ticked rows alone are tapped, since tapping an unticked one would tick it.
      for (CheckRow* row : screen->findChildren<CheckRow*>())
        if (row->value()) tap(row);
    }
    bool submitting() const { return screen->isSubmitting(); }

    // Members are destroyed in reverse order, so the host window goes before the mode, the session
    // and the backend. The screen was given pointers to these three, and they must outlive the
    // widgets shown in the host. Keep them declared above it.
    ScriptedActivationBackend backend;
    Session session;
    ServiceMode mode;
    ToastHost host;
    PageStack* pages;
    // Becomes null by itself when the screen is deleted, which the test that closes the screen
    // during an activation relies on.
    QPointer<ActivateScreen> screen;
  };

 private slots:
  void emptySubmitShowsThreeErrorsAndCallsNothing() {
    Rig rig;
    QVERIFY(rig.waitForm());
    // The large title belongs to a screen opened without a code; the test that passes a code
    // expects none.
    QVERIFY(rig.screen->findChild<LargeTitle*>());
    // Focus arrives once the window is active, hence the wait instead of a plain comparison.
    QTRY_COMPARE(QApplication::focusWidget(), rig.edit("activate-code"));
    rig.press();
    QCOMPARE(rig.key<AppTextField>(QStringLiteral("activate-code"))->error(),
             QStringLiteral("enter the 6-digit code"));
    QCOMPARE(rig.key<AppTextField>(QStringLiteral("activate-label"))->error(), QStringLiteral("required"));
    // This message widget stays in the tree and is shown or hidden, so the test asks for its
    // visibility and not for its existence.
    QVERIFY(rig.key(QStringLiteral("activate-base-missing"))->isVisible());
    // With errors in the form nothing may reach the backend.
    QVERIFY(rig.api().activations.empty());
    // Only base and add-on packages are offered; choosing a base clears its error.
    QVERIFY(!rig.key(QStringLiteral("activate-base-promo.x")));
    QVERIFY(!rig.key(QStringLiteral("activate-addon-promo.x")));
    rig.tapKey(QStringLiteral("activate-base-base.sports"));
    QVERIFY(!rig.key(QStringLiteral("activate-base-missing"))->isVisible());
  }

  void codeFieldTakesSixDigitsOnly() {
    Rig rig;
    QVERIFY(rig.waitForm());
    // Letters are dropped and typing goes on behind them: 1, 2, 3, 4, 5, 6 fill the field, and 7
    // and 8 no longer fit.
    QTest::keyClicks(rig.edit("activate-code"), QStringLiteral("12a3b45678"));
    QCOMPARE(rig.edit("activate-code")->text(), QStringLiteral("123456"));
    rig.edit("activate-code")->clear();
    // Five digits are one short, and must give the same error as an empty field.
    QTest::keyClicks(rig.edit("activate-code"), QStringLiteral("12345"));
    rig.press();
    QCOMPARE(rig.key<AppTextField>(QStringLiteral("activate-code"))->error(),
             QStringLiteral("enter the 6-digit code"));
  }

  // Each row tells how the first activation ended, what is changed in the form, and whether the
  // second one must carry the same idempotency key. After an unclear end the service may have done
  // the work already, so an unchanged request has to repeat its key. A success or a refusal
  // settles the matter, and a changed request is another one; both need a new key.
  void keyReuse_data() {
    QTest::addColumn<FirstEnd>("first");
    QTest::addColumn<QString>("firstReference");
    QTest::addColumn<QStringList>("addonsAgain");
    QTest::addColumn<QString>("labelAgain");
    QTest::addColumn<QString>("referenceAgain");
    QTest::addColumn<bool>("sameKey");
    // The same two add-ons in both orders. A key that depended on the order of ticking would
    // change in the reordered row.
    const QStringList same{QStringLiteral("addon.movies"), QStringLiteral("addon.kids")};
    const QStringList reordered{QStringLiteral("addon.kids"), QStringLiteral("addon.movies")};
    QTest::newRow("after unavailable: same key") << FirstEnd::Unavailable << "b" << same << "a"
                                                 << "b" << true;
    QTest::newRow("after deadline exceeded: same key") << FirstEnd::DeadlineExceeded << "b" << same << "a"
                                                       << "b" << true;
    QTest::newRow("after a failure that is no refusal: same key")
        << FirstEnd::OtherFailure << "b" << same << "a"
        << "b" << true;
    QTest::newRow("after success: new key") << FirstEnd::Success << "b" << same << "a"
                                            << "b" << false;
    QTest::newRow("after a refusal (9): new key") << FirstEnd::Refused << "b" << same << "a"
                                                  << "b" << false;
    QTest::newRow("add-ons ticked in another order: same key")
        << FirstEnd::Unavailable << "b" << reordered << "a"
        << "b" << true;
    QTest::newRow("another label: new key") << FirstEnd::Unavailable << "b" << same << "a2"
                                            << "b" << false;
    // Joined with bars, label "a" and reference "b|c" read like label "a|b" and reference "c".
    QTest::newRow("a bar moved from the reference into the label: new key")
        << FirstEnd::Unavailable << "b|c" << same << "a|b"
        << "c" << false;
  }
  void keyReuse() {
    QFETCH(FirstEnd, first);
    QFETCH(QString, firstReference);
    QFETCH(QStringList, addonsAgain);
    QFETCH(QString, labelAgain);
    QFETCH(QString, referenceAgain);
    QFETCH(bool, sameKey);
    Rig rig;
    QVERIFY(rig.waitForm());
    // Only the first activation gets a scripted end. The second is judged by the arguments it is
    // sent with, so its answer does not matter here.
    rig.api().activateAnswers.push_back([first]() -> ScriptedActivation::Answer {
      switch (first) {
        case FirstEnd::Unavailable:
          throw ApiException(ApiException::kUnavailable, QStringLiteral("down"));
        case FirstEnd::DeadlineExceeded:
          throw ApiException(ApiException::kDeadlineExceeded, QStringLiteral("slow"));
        case FirstEnd::OtherFailure:
          throw std::runtime_error("connection lost");
        case FirstEnd::Refused:
          throw ApiException(9, QStringLiteral("pairing expired"));
        // Success is the one end that does not throw: it leaves the switch and gives an answer
        // with a proposal and no device, so no poll runs into the second activation.
        case FirstEnd::Success:
          break;
      }
      pb::ActivateDeviceResponse answer;
      answer.mutable_proposal()->set_id("prop_1");
      return answer;
    });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"),
             {QStringLiteral("addon.movies"), QStringLiteral("addon.kids")}, QStringLiteral("a"),
             firstReference);
    rig.press();
    QTRY_COMPARE(rig.api().activations.size(), size_t(1));
    // The second submit must wait for this, because a submit during a running activation sends
    // nothing.
    QTRY_VERIFY(!rig.submitting());

    // Add-ons from the first round may still be ticked. Clearing them first makes each tap below
    // tick its row, in the order the data row asks for. Code and base are not entered again: the
    // form has to have kept them, or its checks would stop the second submit.
    rig.untickAddons();
    for (const QString& addon : addonsAgain) rig.tapKey(QStringLiteral("activate-addon-") + addon);
    rig.edit("activate-label")->clear();
    QTest::keyClicks(rig.edit("activate-label"), labelAgain);
    rig.edit("activate-reference")->clear();
    QTest::keyClicks(rig.edit("activate-reference"), referenceAgain);
    rig.press();
    QTRY_COMPARE(rig.api().activations.size(), size_t(2));
    const ActivateDeviceArgs& a = rig.api().activations.at(0);
    const ActivateDeviceArgs& b = rig.api().activations.at(1);
    // Without the length check two empty keys would compare equal and pass for a reused key.
    QCOMPARE(a.idempotencyKey.size(), 36);
    QCOMPARE(a.idempotencyKey == b.idempotencyKey, sameKey);
    // The add-ons go out sorted, whatever the order they were ticked in.
    QCOMPARE(b.addons, QStringList({QStringLiteral("addon.kids"), QStringLiteral("addon.movies")}));
  }

  // The fingerprint stands for the content of a request when deciding whether a key may be reused.
  // Two different requests with one fingerprint would share a key, so no character typed into a
  // field may look like a border between fields.
  void fingerprintKeepsFieldsApart() {
    // Code, base package and the empty key are the same in each call, so a difference can come
    // only from label, reference or add-ons.
    const auto args = [](const char* label, const char* reference, QStringList addons = {}) {
      return ActivateDeviceArgs{.pairingCode = QStringLiteral("123456"),
                                .basePackage = QStringLiteral("base.family"),
                                .addons = std::move(addons),
                                .label = QString::fromUtf8(label),
                                .accountRef = QString::fromUtf8(reference),
                                .idempotencyKey = {}};
    };
    // Joined plainly with bars, both sides would read "a|b|c".
    QVERIFY(ActivateScreen::fingerprint(args("a|b", "c")) != ActivateScreen::fingerprint(args("a", "b|c")));
    // The same trap inside the list: one add-on named "x,y" against the two add-ons "x" and "y".
    QVERIFY(ActivateScreen::fingerprint(args("a", "", {QStringLiteral("x,y")})) !=
            ActivateScreen::fingerprint(args("a", "", {QStringLiteral("x"), QStringLiteral("y")})));
    // Differences without meaning must vanish: spaces around label and reference are trimmed, and
    // the add-ons are compared as sorted.
    QCOMPARE(ActivateScreen::fingerprint(args(" a ", "b", {QStringLiteral("y"), QStringLiteral("x")})),
             ActivateScreen::fingerprint(args("a", "b ", {QStringLiteral("x"), QStringLiteral("y")})));
  }

  void proposalOnlyAnswerShowsTheProposalAndStartsNoPoll() {
    Rig rig;
    QVERIFY(rig.waitForm());
    // Starts frozen, so that the check after the answer shows that a successful activation clears
    // the state.
    rig.mode.setFrozen(true);
    rig.api().activateAnswers.push_back([] {
      pb::ActivateDeviceResponse answer;
      answer.mutable_proposal()->set_id("prop_7");
      answer.mutable_proposal()->set_action("device.activate");
      answer.mutable_proposal()->set_state(pb::PROPOSAL_STATE_PROPOSED);
      return answer;
    });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    // Read straight after the click, without running the event loop: the screen has to be
    // submitting before the click returns, or a quick second click could slip through.
    QVERIFY(rig.submitting());
    QVERIFY(rig.key<PrimaryButton>(QStringLiteral("activate-submit"))->isBusy());
    QTRY_VERIFY(rig.key(QStringLiteral("activate-proposal")));
    QVERIFY(!rig.key(QStringLiteral("activate-device")));
    QVERIFY(!rig.screen->isPolling());
    QVERIFY(!rig.mode.frozen());
    // A proposal names no device yet, so there is nothing to ask the backend about.
    QCOMPARE(rig.api().getDeviceCalls, 0);
    QVERIFY(!rig.key<PrimaryButton>(QStringLiteral("activate-submit"))->isBusy());
  }

  // In a short window the answer lands below the fold; it is brought into view when it arrives.
  void answerIsScrolledIntoViewInAShortWindow() {
    Rig rig;
    QVERIFY(rig.waitForm());
    // Shrinks the window only after the form is up, leaving too little height for form and answer
    // together.
    rig.host.resize(800, 420);
    rig.api().activateAnswers.push_back([] { return withDevice(device("dev_1", pb::PUSH_STATE_SYNCED)); });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    auto* scroll = rig.key<QScrollArea>(QStringLiteral("activate-scroll"));
    // Filling the form may already have scrolled the page. From 0, a later position above 0 must
    // come from the submit and its answer.
    scroll->verticalScrollBar()->setValue(0);
    rig.press();
    QTRY_VERIFY(rig.key(QStringLiteral("activate-device")));
    QWidget* section = rig.key(QStringLiteral("activate-device"));
    QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
    // The section's rectangle is expressed in the viewport's coordinates, so both rectangles of
    // the check below share one origin whatever the scroll position is.
    const QRect shown(section->mapTo(scroll->viewport(), QPoint(0, 0)), section->size());
    QVERIFY(scroll->viewport()->rect().intersects(shown));
  }

  // After a submit with add-ons the answer landed below the fold, or showed only its first line.
  void answerComesWholeIntoView_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("proposal");
    QTest::newRow("1280x800, activated") << QSize(1280, 800) << false;
    QTest::newRow("1280x800, proposal") << QSize(1280, 800) << true;
    QTest::newRow("800x420, activated") << QSize(800, 420) << false;
    QTest::newRow("400x600, proposal") << QSize(400, 600) << true;
  }
  // Goes further than the test before it: the section must be visible as a whole, or from its top
  // when it is taller than the viewport, and in windows of several shapes.
  void answerComesWholeIntoView() {
    QFETCH(QSize, size);
    QFETCH(bool, proposal);
    Rig rig;
    QVERIFY(rig.waitForm());
    rig.host.resize(size);
    // The proposal is given a proposer and a long summary, so that its card has text to wrap and
    // takes up real height in the narrow window.
    if (proposal) {
      rig.api().activateAnswers.push_back([] {
        pb::ActivateDeviceResponse answer;
        pb::Proposal* made = answer.mutable_proposal();
        made->set_id("prp_1");
        made->set_action("device.activate");
        made->set_state(pb::PROPOSAL_STATE_PROPOSED);
        made->set_proposer("anvik");
        made->set_summary("Activate dev_1 with base.sports, addon.movies and addon.kids");
        return answer;
      });
    } else {
      rig.api().activateAnswers.push_back([] { return withDevice(device("dev_1", pb::PUSH_STATE_SYNCED)); });
    }
    // Both add-ons and a reference are filled in, the case that used to leave the answer out of
    // sight.
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.sports"), {"addon.movies", "addon.kids"},
             QStringLiteral("Den"), QStringLiteral("ref-9"));
    auto* scroll = rig.key<QScrollArea>(QStringLiteral("activate-scroll"));
    scroll->verticalScrollBar()->setValue(0);
    rig.press();
    const QString key = proposal ? QStringLiteral("activate-proposal") : QStringLiteral("activate-device");
    // The section is made again as the push poll's answers arrive: look for the one on show each time.
    const auto section = [&]() -> QWidget* {
      // A replaced section can linger in the tree under the same name for a moment, so a plain
      // lookup by name might return the hidden one.
      for (QWidget* candidate : rig.screen->findChildren<QWidget*>(key))
        if (candidate->isVisible()) return candidate;
      return nullptr;
    };
    QTRY_VERIFY(section());
    // Evaluated afresh on each use, because both scrolling and a rebuilt section change the
    // result. With no visible section it gives a null rectangle, which contains() refuses, so the
    // wait for a whole section cannot end between two of them.
    const auto shown = [&] {
      QWidget* now = section();
      return now ? QRect(now->mapTo(scroll->viewport(), QPoint(0, 0)), now->size()) : QRect();
    };
    const QRect viewport = scroll->viewport()->rect();
    // Decides which of the two rules applies. For a section that does not fit, a top from 0 to 39
    // below the viewport's upper edge is accepted; 40 is too low, and -1 means its first line is
    // cut.
    const bool fits = shown().height() <= viewport.height();
    // Whole when it fits; its top first when it does not.
    if (fits)
      QTRY_VERIFY2(viewport.contains(shown()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5")
                                                              .arg(shown().x())
                                                              .arg(shown().y())
                                                              .arg(shown().width())
                                                              .arg(shown().height())
                                                              .arg(viewport.height())));
    else
      QTRY_COMPARE(shown().top() >= 0 && shown().top() < 40, true);
    // And it stays there once the page has settled.
    QTest::qWait(50);
    if (fits) QVERIFY(viewport.contains(shown()));
  }

  // The add-on rows took two Tab stops each: the row and its checkbox.
  void eachAddonTakesOneTabStop() {
    Rig rig;
    QVERIFY(rig.waitForm());
    // The walk has to start from a known field, otherwise the first Tab would go to no widget or
    // to the wrong one.
    QTRY_COMPARE(QApplication::focusWidget(), rig.edit("activate-code"));
    // Counts focus stops by row name. QMap keeps its keys sorted, which is why the expected list
    // below has kids before movies although the form's positions are the other way round.
    QMap<QString, int> stops;
    // The limit of 40 steps ends the walk if the focus never reaches the submit button.
    for (int i = 0; i < 40 && QApplication::focusWidget() != rig.key(QStringLiteral("activate-submit"));
         ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      for (CheckRow* row : rig.screen->findChildren<CheckRow*>())
        if (row->isAncestorOf(QApplication::focusWidget())) ++stops[row->objectName()];
    }
    // Compares the keys first: an add-on that cannot be reached by Tab has no entry, and the loop
    // over the counts would not notice it.
    QCOMPARE(stops.keys(), (QStringList{"activate-addon-addon.kids", "activate-addon-addon.movies"}));
    for (auto it = stops.cbegin(); it != stops.cend(); ++it) QCOMPARE(it.value(), 1);
    // Space on that one stop ticks the add-on.
    CheckRow* movies = rig.key<CheckRow>(QStringLiteral("activate-addon-addon.movies"));
    // The walk above went past the add-ons, so this one goes backwards until the focus is inside
    // the row.
    while (!movies->isAncestorOf(QApplication::focusWidget()))
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(movies->value());
  }

  // The base rows showed nothing at their end until one was chosen.
  void baseRowsShowTheirMarkFromTheStart() {
    Rig rig;
    QVERIFY(rig.waitForm());
    const QList<ChoiceRow*> rows = rig.screen->findChildren<ChoiceRow*>();
    // One row for each of the two base packages; the other three packages of the rig are no choice
    // of base.
    QCOMPARE(rows.size(), 2);
    // Counts the pixels near the right edge that differ from the row's background. In a row 300
    // wide it looks at columns 240 to 295 and leaves out the outer 4 pixels, where the tile's
    // border could count as a mark.
    const auto markPixels = [](QWidget* row) {
      // The 22-wide mark sits at the row's end, inside the tile's padding.
      const QImage image = row->grab().toImage();
      // Taken from the same picture, so the test does not depend on the colours of the current
      // appearance.
      const QColor background = image.pixelColor(image.width() - 4, image.height() / 2);
      int marked = 0;
      for (int x = image.width() - 60; x < image.width() - 4; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
          if (image.pixelColor(x, y) != background) ++marked;
      return marked;
    };
    // A blank row end gives a count near zero; more than 20 differing pixels means something is
    // drawn there.
    for (ChoiceRow* row : rows) QVERIFY2(markPixels(row) > 20, qPrintable(row->objectName()));
    const int unchosen = markPixels(rows.at(1));
    rig.tap(rows.at(1));
    QVERIFY(rows.at(1)->isSelected());
    // The chosen row's mark differs from the ring it had.
    QVERIFY(markPixels(rows.at(1)) != unchosen);
  }

  void pendingPushIsPolledFifteenTimes_data() {
    QTest::addColumn<bool>("slowAnswers");
    QTest::newRow("prompt answers") << false;
    QTest::newRow("answers slower than the ticks") << true;
  }
  void pendingPushIsPolledFifteenTimes() {
    QFETCH(bool, slowAnswers);
    Rig rig;
    QVERIFY(rig.waitForm());
    // In the slow row no answer arrives until the release below. The ticks must go on regardless,
    // as the limit counts calls and not answers.
    rig.api().holdGetDevice = slowAnswers;
    // The push never settles, so the limit alone can end the poll.
    rig.api().deviceAnswer = [](int, const QString&) { return device("dev_1", pb::PUSH_STATE_PENDING); };
    rig.api().activateAnswers.push_back([] { return withDevice(device("dev_1", pb::PUSH_STATE_PENDING)); });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    QTRY_COMPARE(rig.api().getDeviceCalls, ActivateScreen::kPollLimit);
    // The poll is over with its last call, even while answers are still out.
    QVERIFY(!rig.screen->isPolling());
    rig.api().releaseAll();
    QTRY_COMPARE(rig.api().getDeviceAnswers, ActivateScreen::kPollLimit);
    // Repeated after the late answers: another pending one must not start the ticks again.
    QCOMPARE(rig.api().getDeviceCalls, ActivateScreen::kPollLimit);
    QVERIFY(!rig.screen->isPolling());
  }

  void syncedPushIsPolledOnce() {
    Rig rig;
    QVERIFY(rig.waitForm());
    // The activation itself answers pending, which starts the poll; the rig's default then answers
    // synced to the first call.
    rig.api().activateAnswers.push_back([] { return withDevice(device("dev_1", pb::PUSH_STATE_PENDING)); });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    // There is no device before the activation's answer, so it is checked before its push state is
    // read.
    QTRY_VERIFY(rig.screen->activatedDevice() &&
                rig.screen->activatedDevice()->push().state() == pb::PUSH_STATE_SYNCED);
    QTRY_VERIFY(!rig.screen->isPolling());
    QCOMPARE(rig.api().getDeviceCalls, 1);
    QVERIFY(rig.key(QStringLiteral("activate-device")));
    QVERIFY(!rig.key(QStringLiteral("activate-proposal")));
  }

  // The second activation answers while an answer of the first device's poll is still out: with a
  // device of its own, with a proposal only, or with a failure. Whatever it is, the first device
  // never comes back.
  void secondSubmitNeverBringsBackTheFirstDevice_data() {
    QTest::addColumn<QString>("second");
    QTest::newRow("another device") << "device";
    QTest::newRow("a proposal only") << "proposal";
    QTest::newRow("a failure") << "failure";
  }
  void secondSubmitNeverBringsBackTheFirstDevice() {
    QFETCH(QString, second);
    Rig rig;
    QVERIFY(rig.waitForm());
    rig.api().holdGetDevice = true;
    // Echoes the id it is asked for, so that an answer of the first poll stays recognisable as the
    // first device's.
    rig.api().deviceAnswer = [](int, const QString& id) {
      return device(id.toUtf8().constData(), pb::PUSH_STATE_PENDING);
    };
    rig.api().activateAnswers.push_back(
        [] { return withDevice(device("dev_first", pb::PUSH_STATE_PENDING)); });
    rig.api().activateAnswers.push_back([second]() -> ScriptedActivation::Answer {
      if (second == QLatin1String("failure"))
        throw ApiException(ApiException::kUnavailable, QStringLiteral("down"));
      if (second == QLatin1String("device")) return withDevice(device("dev_second", pb::PUSH_STATE_PENDING));
      pb::ActivateDeviceResponse answer;
      answer.mutable_proposal()->set_id("prop_2");
      answer.mutable_proposal()->set_state(pb::PROPOSAL_STATE_PROPOSED);
      return answer;
    });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    // Makes sure that a poll call for the first device is out before the second activation starts;
    // without it there would be no late answer to test.
    QTRY_VERIFY(rig.api().getDeviceCalls >= 1);
    // A second activation while the first device's poll is still out.
    rig.edit("activate-label")->clear();
    // The code, the base and the other fields stay as they are; a new label is enough to make it
    // another request.
    QTest::keyClicks(rig.edit("activate-label"), QStringLiteral("Attic"));
    rig.press();
    QTRY_COMPARE(rig.api().activations.size(), size_t(2));
    QTRY_VERIFY(!rig.submitting());
    if (second == QLatin1String("device")) {
      QTRY_VERIFY(rig.screen->activatedDevice() && rig.screen->activatedDevice()->id() == "dev_second");
    } else {
      // A proposal or a failure has no device to show, and the first one must be gone already,
      // before its late answers come in.
      QVERIFY(!rig.screen->activatedDevice());
    }
    // Lifted before the release, so that the second device's further ticks are answered at once.
    rig.api().holdGetDevice = false;
    // The first poll's answers arrive late.
    const int firstPollCalls = rig.api().heldCount();
    rig.api().releaseAll();
    QTRY_VERIFY(rig.api().getDeviceAnswers >= firstPollCalls);
    // Lets work that the answers have queued run, so that a first device coming back would be
    // visible to the checks below.
    QCoreApplication::processEvents();
    if (second == QLatin1String("device")) {
      QTRY_VERIFY(rig.api().getDeviceAnswers >= firstPollCalls + 1);
      QCOMPARE(rig.screen->activatedDevice()->id(), std::string("dev_second"));
    } else {
      QVERIFY2(!rig.screen->activatedDevice(), "the first device came back");
      QVERIFY(!rig.key(QStringLiteral("activate-device")));
      QVERIFY(!rig.screen->isPolling());
    }
  }

  // Two pending answers, the newer landing first: the older one, arriving late, is dropped.
  void lateOlderTickNeverOverwritesANewerOne() {
    Rig rig(QString(), 1ms);
    QVERIFY(rig.waitForm());
    rig.api().holdGetDevice = true;
    // Every answer still pending, each telling its call by the version.
    rig.api().deviceAnswer = [](int call, const QString&) {
      pb::Device answer = device("dev_1", pb::PUSH_STATE_PENDING);
      answer.set_version(call);
      return answer;
    };
    rig.api().activateAnswers.push_back([] { return withDevice(device("dev_1", pb::PUSH_STATE_PENDING)); });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    // Two calls have to be out at once, or there would be no older answer left to overtake.
    QTRY_VERIFY(rig.api().heldCount() >= 2);
    rig.api().releaseNewest();
    // The activation's own device has version 1, so 2 or more can only come from the released
    // newer answer. If calls 1 and 2 are held, the screen now shows 2.
    QTRY_VERIFY(rig.screen->activatedDevice()->version() >= 2);
    const qint64 newer = rig.screen->activatedDevice()->version();
    // The newer answer was pending as well, so it must not have ended the poll; a stopped poll
    // would ignore the older answer for another reason.
    QVERIFY(rig.screen->isPolling());
    rig.api().releaseOldest();
    // Waits until the older answer has really been delivered. Comparing the version earlier would
    // prove nothing.
    QTRY_COMPARE(rig.api().getDeviceAnswers, 2);
    QCOMPARE(rig.screen->activatedDevice()->version(), newer);
    rig.api().holdGetDevice = false;
    rig.api().releaseAll();
    QTRY_VERIFY(!rig.screen->isPolling());
    QTRY_COMPARE(rig.api().getDeviceAnswers, rig.api().getDeviceCalls);
    // However the rest arrived, the answer to the last call must be the one that remains.
    QCOMPARE(rig.screen->activatedDevice()->version(), qint64(rig.api().getDeviceCalls));
  }

  void failedTickStopsThePollAndKeepsTheDevice() {
    Rig rig;
    QVERIFY(rig.waitForm());
    rig.api().deviceAnswer = [](int call, const QString&) -> pb::Device {
      // The first answer keeps the poll going and the second call fails, so the failure hits a
      // poll that has already worked once.
      if (call == 2) throw ApiException(ApiException::kUnavailable, QStringLiteral("down"));
      return device("dev_1", pb::PUSH_STATE_PENDING);
    };
    rig.api().activateAnswers.push_back([] { return withDevice(device("dev_1", pb::PUSH_STATE_PENDING)); });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    QTRY_VERIFY(!rig.screen->isPolling() && rig.api().getDeviceCalls >= 2);
    // No exact count is asked for: ticks do not wait for answers, so further calls may go out
    // before the failure of the second one lands.
    QVERIFY(rig.api().getDeviceCalls < ActivateScreen::kPollLimit);
    QCOMPARE(rig.screen->activatedDevice()->id(), std::string("dev_1"));
  }

  void closingWhileActivatingChangesNothing_data() {
    QTest::addColumn<bool>("refusal");
    QTest::newRow("a refusal") << true;
    QTest::newRow("a failure that is no refusal") << false;
  }
  void closingWhileActivatingChangesNothing() {
    QFETCH(bool, refusal);
    Rig rig;
    QVERIFY(rig.waitForm());
    rig.api().holdActivations = true;
    rig.api().activateAnswers.push_back([refusal]() -> ScriptedActivation::Answer {
      if (refusal) throw ApiException(9, QStringLiteral("no"));
      throw std::runtime_error("lost");
    });
    rig.fill(QStringLiteral("123456"), QStringLiteral("base.family"), {}, QStringLiteral("Den"));
    rig.press();
    QTRY_COMPARE(rig.api().heldCount(), 1);
    // Deletes the screen while its activation is still held. The exception thrown on release then
    // finds no screen, and the code that receives it must not touch the deleted one.
    delete rig.screen.data();
    rig.api().releaseAll();
    // Waits for the late end to be delivered, as a fault in handling it could not show before
    // that.
    QTRY_COMPARE(rig.api().heldCount(), 0);
    QVERIFY(!rig.screen);
  }

  // The label is the last field a person must fill, so Return there submits as it does in the
  // optional reference after it.
  void returnSubmitsFromLabelAndFromReference_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("label") << QStringLiteral("activate-label");
    QTest::newRow("reference") << QStringLiteral("activate-reference");
  }
  void returnSubmitsFromLabelAndFromReference() {
    QFETCH(QString, field);
    Rig rig(QStringLiteral("654321"));
    QVERIFY(rig.waitForm());
    // A code handed over in the options is already filled in, and the large title is left out.
    QCOMPARE(rig.edit("activate-code")->text(), QStringLiteral("654321"));
    QVERIFY(!rig.screen->findChild<LargeTitle*>());
    rig.tapKey(QStringLiteral("activate-base-base.family"));
    rig.edit("activate-label")->setFocus();
    QTest::keyClicks(rig.edit("activate-label"), QStringLiteral("Den"));
    // Typing the label must not submit by itself; only Return may.
    QVERIFY(rig.api().activations.empty());
    // Keeps the first activation running, so that the second Return below meets a screen that is
    // still submitting.
    rig.api().holdActivations = true;
    QLineEdit* last = rig.edit(qPrintable(field));
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
    QTRY_COMPARE(rig.api().activations.size(), size_t(1));
    // A second Return while the first activation runs sends nothing.
    QTest::keyClick(last, Qt::Key_Return);
    rig.api().releaseAll();
    QTRY_VERIFY(!rig.submitting());
    QCOMPARE(rig.api().activations.size(), size_t(1));
    QCOMPARE(rig.api().activations.at(0).pairingCode, QStringLiteral("654321"));
  }

  // Builds the screen without the Rig, because the failure has to be set before the screen makes
  // its first load. The backend, the session and the mode are declared before the screen and so
  // outlive it.
  void packageLoadFailureShowsTheErrorPaneAndRetries() {
    ScriptedActivationBackend backend;
    backend.api.packagesFailure =
        std::make_exception_ptr(ApiException(ApiException::kUnavailable, QStringLiteral("down")));
    Session session;
    ServiceMode mode;
    ActivateScreen screen(AppContext{.session = &session, .serviceMode = &mode, .backend = &backend});
    screen.resize(700, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QTRY_VERIFY(screen.findChild<QWidget*>(QStringLiteral("error-pane")));
    // The cause is removed before the retry is clicked, so the second load succeeds.
    backend.api.packagesFailure = nullptr;
    backend.api.packages = {package("base.family", "base", 1)};
    QTest::mouseClick(screen.findChild<QWidget*>(QStringLiteral("error-retry")), Qt::LeftButton);
    QTRY_VERIFY(screen.form());
    // With no add-on among the packages the whole section is left out, not shown empty.
    QVERIFY(!screen.findChild<QWidget*>(QStringLiteral("activate-addons")));
  }

  void demoBActivationPushSettlesAndOpensTheDevice() {
    SmallWorld world = FakeDemo::smallWorld();
    // Registers the pairing code that is typed below; the demo backend has to know it for the
    // activation to succeed.
    world.pairing(QStringLiteral("demo-b"), QStringLiteral("481516"));
    FakeDemo demo(std::move(world));
    QVERIFY(demo.signIn(QStringLiteral("demo-b"), QStringLiteral("anvik")));
    ServiceMode mode;
    ToastHost host;
    auto* pages = new PageStack;
    const AppContext context{
        .session = &demo.session, .serviceMode = &mode, .backend = &demo.backend, .pages = pages};
    // The demo push waits for the demo clock, so the poll must not run out first. Fifteen ticks of
    // 200 ms last three seconds, while at the Rig's 1 ms they would be spent almost at once.
    auto* screen = new ActivateScreen(context, ActivateScreen::Options{.code = {}, .pollInterval = 200ms});
    pages->setHome(screen);
    host.setContent(pages);
    host.resize(800, 900);
    host.show();
    QTRY_VERIFY(screen->form());
    QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("activate-code")),
                     QStringLiteral("481516"));
    // value(0) gives null for an empty list, where at(0) would assert, so a missing row fails the
    // check below instead.
    auto* base = screen->findChildren<ChoiceRow*>().value(0);
    QVERIFY(base);
    QTest::mouseClick(base->tile()->pressable(), Qt::LeftButton);
    QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("activate-label")), QStringLiteral("Den"));
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("activate-submit")), Qt::LeftButton);
    QTRY_VERIFY(screen->activatedDevice());
    // Has to be read before the clock is advanced; after that the pending state is gone.
    QCOMPARE(screen->activatedDevice()->push().state(), pb::PUSH_STATE_PENDING);
    QVERIFY(screen->isPolling());
    // The push reaches the gateway a second later; the next tick shows it.
    demo.advance(1000);
    QTRY_COMPARE(screen->activatedDevice()->push().state(), pb::PUSH_STATE_SYNCED);
    QTRY_VERIFY(!screen->isPolling());

    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("activate-open-device")), Qt::LeftButton);
    // The home page does not count in the depth, so 1 means a single page was pushed on top of it.
    QCOMPARE(pages->depth(), 1);
    QVERIFY(pages->top()->findChild<DeviceDetailScreen*>());
  }
};

// Creates the QApplication the widgets need and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ActivateScreenTest)
#include "activate_screen_test.moc"
