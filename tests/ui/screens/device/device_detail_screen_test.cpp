/*
 * Exercises the device detail page inside a real window, over a demo service whose next answers
 * can be held, failed or replaced. A typical test builds a small world, calls start(), steers
 * api(), opens the page with openPage(), works its buttons and dialogs as a user would, then waits
 * for the recorded write and for the page to be idle before reading what is shown. Widgets are
 * found by object name, so those names are part of the contract between page and tests. The stack
 * of pages is shared state: screen() and the helpers built on it refer to whatever page is on top
 * at that moment.
 */
#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/shell_navigation.h"
#include "fake/fake_demo.h"
#include "support/steered_backend.h"
#include "ui/controls/button_base.h"
#include "ui/controls/hint.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/pressable.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/toast_host.h"
#include "ui/controls/tone_chip.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/common/device_presentation.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/device/journal_tile.h"
#include "ui/screens/device/pretty_json.h"

namespace pb = varnet::activation::v1;

// Test data columns are stored by meta type, and idempotencyKeyOfARepeat_data() has a column of
// exception pointers.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Packs the error as an exception pointer so it can be stored now and thrown at a later call. Its
// message comes back at the end of the toast that laterFailuresToastAndKeepWhatIsShown() expects.
std::exception_ptr refusal(int code, pb::ErrorReason reason = pb::ERROR_REASON_UNSPECIFIED) {
  return std::make_exception_ptr(ApiException(code, QStringLiteral("refused by the test"), reason));
}

// The before text holds 9007199254740993, which is 2^53 + 1 and would lose its last digit in a
// double; the after text is no JSON at all. journalTileOpensByClickOrSpace() relies on both to see
// one text formatted and the other left as it came.
pb::JournalEntry journalRow(qint64 seq, const QString& reason = {}) {
  pb::JournalEntry row;
  row.set_seq(seq);
  row.set_actor("anvik");
  row.set_action("device.suspend");
  row.set_reason(reason.toStdString());
  row.set_request_id("req-" + std::to_string(seq));
  row.set_remote_addr("10.8.3.21");
  row.set_prev_hash(std::string(64, 'a'));
  row.set_hash(std::string(64, 'b'));
  row.set_before_json("{\"status\":\"ACTIVE\",\"version\":9007199254740993}");
  row.set_after_json("not json at all");
  return row;
}

// Rows are numbered upwards from firstSeq, so journalPage(150, 3, {}) holds 150, 151 and 152. An
// empty next token marks the last page; any other value is the key under which the following page
// is looked up.
pb::ListJournalResponse journalPage(qint64 firstSeq, int rows, const QString& next) {
  pb::ListJournalResponse page;
  for (int i = 0; i < rows; ++i) *page.add_entries() = journalRow(firstSeq + i);
  page.set_next_page_token(next.toStdString());
  return page;
}

// A visible widget named key in any open window (dialogs included).
template <class T = QWidget>
T* findShown(const QString& key) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // Looks at descendants alone, so a window whose own name is key is not found. To find a dialog
    // by its window name, compare the names of the top-level widgets, as actionsAnswerTheirKeys()
    // does.
    for (T* found : top->findChildren<T*>(key)) {
      if (found->isVisible()) return found;
    }
  }
  return nullptr;
}

// The editor of a field named key: fields pass their name on to the editor they hold.
QWidget* editorOf(const QString& key) {
  // The editor types are tried before the plain widget, because a field and its editor share one
  // name and the outer field might come first. The result is null while nothing of that name is
  // shown, which lets callers poll for a dialog to appear or go.
  if (auto* line = findShown<QLineEdit>(key)) return line;
  if (auto* plain = findShown<QPlainTextEdit>(key)) return plain;
  if (auto* rich = findShown<QTextEdit>(key)) return rich;
  return findShown(key);
}

}  // namespace

class DeviceDetailScreenTest final : public QObject {
  Q_OBJECT

 private:
  // The backend is built over the demo's backend and the navigation over its session, so the demo
  // has to outlive both. Declaration order gives that on destruction too, as members go in
  // reverse: the host first, the demo last.
  std::unique_ptr<FakeDemo> m_demo;
  std::unique_ptr<SteeredBackend> m_backend;
  std::unique_ptr<ServiceMode> m_mode;
  std::unique_ptr<ShellNavigation> m_navigation;
  std::unique_ptr<ToastHost> m_host;
  // Handed to m_host by start() and never deleted here; do not use it once cleanup() has reset the
  // host.
  PageStack* m_pages = nullptr;

  // Needs start() to have run, as m_backend is null before that. Steering meant for the first load
  // therefore goes between start() and openPage().
  SteeredActivation& api() { return m_backend->activationApi; }

  // Signing in comes before anything that reads the session is built on it. The operator and user
  // decide what the page offers: the defaults give staff who may operate devices, while
  // ownersSeeTheWritesDisabledAndWhy() passes other users.
  void start(SmallWorld world, const QString& operatorId = QStringLiteral("demo-b"),
             const QString& user = QStringLiteral("anvik")) {
    m_demo = std::make_unique<FakeDemo>(std::move(world));
    QVERIFY(m_demo->signIn(operatorId, user));
    m_backend = std::make_unique<SteeredBackend>(&m_demo->backend);
    m_mode = std::make_unique<ServiceMode>();
    m_navigation = std::make_unique<ShellNavigation>(&m_demo->session);
    m_host = std::make_unique<ToastHost>();
    m_pages = new PageStack;
    // The home widget stands in for the device list: it is what must be visible again when the
    // last page is closed and the depth is back to 0.
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    m_pages->setHome(home);
    m_host->setContent(m_pages);
    m_host->resize(900, 800);
    m_host->show();
    // Key presses, shortcuts and QApplication::focusWidget() depend on an active window, so no
    // test goes on before the host is one.
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
  }
  // Shortcut for tests that need devices only. Pairing codes, another operator or fields edited by
  // hand call for building the world first and using the other overload.
  void start(std::initializer_list<SmallWorld::Device> devices) {
    SmallWorld world = FakeDemo::smallWorld();
    for (const SmallWorld::Device& device : devices) world.device(device);
    start(std::move(world));
  }
  AppContext context() {
    return AppContext{.session = &m_demo->session,
                      .serviceMode = m_mode.get(),
                      .backend = m_backend.get(),
                      .navigation = m_navigation.get(),
                      .pages = m_pages};
  }
  // Opens the page of deviceId as the list does and waits for its record.
  DeviceDetailScreen* openPage(const QString& deviceId) {
    // Goes through the same static entry as the application, with "Devices" as the origin, which
    // is where the later "Back to Devices" label comes from.
    DeviceDetailScreen::open(context(), deviceId, QStringLiteral("Devices"));
    auto* screen = m_pages->top() ? m_pages->top()->findChild<DeviceDetailScreen*>() : nullptr;
    // Waits at most 5 s and returns the page even when no record came, so a non-null result alone
    // does not prove the load succeeded. Tests of a failing first load call open() themselves and
    // skip this wait.
    if (screen) (void)QTest::qWaitFor([screen] { return screen->device().has_value(); }, 5000);
    return screen;
  }
  // Looked up afresh on each call, so after a replacement or a step back it names another page
  // than before. A test that must follow one particular page keeps its own QPointer to it.
  DeviceDetailScreen* screen() const {
    return m_pages->top() ? m_pages->top()->findChild<DeviceDetailScreen*>() : nullptr;
  }
  // Finds hidden and disabled buttons as well, so the caller decides which state to check. There
  // must be a page on top.
  ButtonBase* action(const char* name) {
    return screen()->findChild<ButtonBase*>(QStringLiteral("action-") + QLatin1String(name));
  }
  // A missing row and an empty one both read as an empty string; where the difference matters,
  // look for the row's widget, as recordRowsShowOnlyWhatTheyHave() does.
  QString recordValue(const char* row) {
    QWidget* kv = screen()->findChild<QWidget*>(QStringLiteral("record-") + QLatin1String(row));
    return kv ? kv->findChild<QLabel*>(QStringLiteral("kv-value"))->text() : QString();
  }
  QString journalTitle() {
    return screen()
        ->findChild<QWidget*>(QStringLiteral("detail-journal"))
        ->findChild<QLabel*>(QStringLiteral("section-title"))
        ->text();
  }
  // Empty when there is no notice, which is how tests state that a write left none.
  QString noticeText() {
    auto* notice = screen()->findChild<QWidget*>(QStringLiteral("detail-notice"));
    return notice ? notice->findChild<QLabel*>(QStringLiteral("notice-title"))->text() : QString();
  }
  QString toastText() const { return m_host->hasToast() ? m_host->currentToast()->message : QString(); }
  // Reads the version from the text on the page, not from the store. A missing or non-numeric row
  // gives 0, which differs from the versions 1 and 2 the tests expect.
  qint64 shownVersion() { return recordValue("version").toLongLong(); }

  // Insists on an enabled control, so a passing press also proves that the action was offered. To
  // click something that should be inert, call QTest::mouseClick() directly.
  void press(QWidget* widget) {
    QVERIFY(widget);
    QVERIFY(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  // Taps a row (a choice, a check or a journal header) where its text starts, as the pointer would.
  void tap(QWidget* widget) {
    QVERIFY(widget);
    // The named widget may be the clickable part itself or a wrapper around it; in the second case
    // the first Pressable inside takes the click.
    auto* target = qobject_cast<Pressable*>(widget) ? widget : widget->findChild<Pressable*>();
    QVERIFY(target);
    // Clicks 20 pixels from the left edge at half height rather than in the centre, which in a
    // wide row may lie beyond the text.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, target->height() / 2));
  }
  // Types into a dialog's field and confirms with its confirm control.
  void answerReason(const QString& reason) {
    // The dialog may take a few turns of the event loop to appear, so its editor is polled for.
    // The editor is looked up again for typing, which keeps no pointer across the wait.
    QTRY_VERIFY(editorOf(QStringLiteral("reason-field")));
    QTest::keyClicks(editorOf(QStringLiteral("reason-field")), reason);
    press(findShown(QStringLiteral("reason-confirm")));
  }
  void suspendWith(const QString& reason) {
    press(action("suspend"));
    answerReason(reason);
  }
  // The label picks the choice by name: "stolen" taps revoke-reason-stolen. The reference is typed
  // exactly as given, spaces included, so trimming is left to the page and its dialog.
  void revokeWith(const QString& reasonLabel, const QString& reference) {
    press(action("revoke"));
    QTRY_VERIFY(findShown(QStringLiteral("revoke-reason-") + reasonLabel));
    tap(findShown(QStringLiteral("revoke-reason-") + reasonLabel));
    QTest::keyClicks(editorOf(QStringLiteral("revoke-reference")), reference);
    press(findShown(QStringLiteral("dialog-confirm")));
  }
  // A page is also idle before its write has begun, so this alone can pass too early. Waiting for
  // api().writeKeys to grow first rules that out. It also waits while no detail page is on top.
  void waitIdle() { QTRY_VERIFY(screen() && !screen()->isBusy()); }
  // Leaves the choice of revoke reason as the dialog offers it; tests that depend on a reason tap
  // it themselves.
  void replaceWith(const QString& code, const QString& reference, const QString& label) {
    press(action("replace"));
    QTRY_VERIFY(editorOf(QStringLiteral("replace-code")));
    QTest::keyClicks(editorOf(QStringLiteral("replace-code")), code);
    QTest::keyClicks(editorOf(QStringLiteral("replace-reference")), reference);
    QTest::keyClicks(editorOf(QStringLiteral("replace-label")), label);
    press(findShown(QStringLiteral("dialog-confirm")));
  }

 private slots:
  // Runs after every test and data row. The host goes first because its pages were given plain
  // pointers to the backend, mode, navigation and session; the demo underneath them all goes last.
  void cleanup() {
    m_host.reset();
    m_backend.reset();
    m_navigation.reset();
    m_mode.reset();
    m_demo.reset();
    // Dialogs a failed test left open.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // A leftover dialog would be found by findShown() in the next test and answer in place of
      // the right one.
      if (qobject_cast<QDialog*>(top)) top->deleteLater();
    }
    // Deferred deletions normally wait for an event loop to come round, so they are carried out
    // here, before the next start().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void prettyPrint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // No text gives a dash, so an empty value can be told from a missing one on the page.
    QTest::newRow("empty") << ""
                           << "—";
    QTest::newRow("key order kept")
        << "{\"z\":1,\"a\":{\"y\":true,\"b\":null}}"
        << "{\n  \"z\": 1,\n  \"a\": {\n    \"y\": true,\n    \"b\": null\n  }\n}";
    // A double would turn 9007199254740993, which is 2^53 + 1, into 9007199254740992. The other
    // two are the lowest signed and the highest unsigned 64-bit integers, so neither integer type
    // can hold the whole list by itself.
    QTest::newRow("integers past a double's precision")
        << "[9007199254740993,-9223372036854775808,18446744073709551615]"
        << "[\n  9007199254740993,\n  -9223372036854775808,\n  18446744073709551615\n]";
    // Fractions keep the shortest digits that name the same number: 0.1 must not become
    // 0.10000000000000001.
    QTest::newRow("fractions shortest") << "{\"ratio\":0.1,\"third\":0.3333333333333333}"
                                        << "{\n  \"ratio\": 0.1,\n  \"third\": 0.3333333333333333\n}";
    // Only the layout may change. Letters beyond ASCII are not turned into escapes, escaped quotes
    // stay escaped and tags stay plain characters.
    QTest::newRow("text kept as it is") << "{\"label\":\"Café \\\"β\\\" <b>x</b>\"}"
                                        << "{\n  \"label\": \"Café \\\"β\\\" <b>x</b>\"\n}";
    QTest::newRow("empty object") << "{}"
                                  << "{}";
    // Anything that is not one complete JSON document comes back unchanged, so the journal still
    // shows what was recorded.
    QTest::newRow("not json") << "status=ACTIVE"
                              << "status=ACTIVE";
    QTest::newRow("cut short") << "{\"status\":\"ACT"
                               << "{\"status\":\"ACT";
    // The first value is valid on its own; formatting it and dropping the rest would hide part of
    // the record.
    QTest::newRow("two documents") << "{} {}"
                                   << "{} {}";
    // The 300 brackets follow an escaped quote inside a string. A depth count that took that quote
    // for the end of the string would read them as nesting, yet this text is flat and must be
    // formatted.
    const QString brackets(300, QLatin1Char('['));
    QTest::newRow("brackets inside a string") << "{\"note\":\"\\\"" + brackets + "\"}"
                                              << "{\n  \"note\": \"\\\"" + brackets + "\"\n}";
    // Expected back untouched. Indented by two spaces a level, the opening brackets alone would
    // need about ten billion spaces, as the indents 0, 2, 4 and so on up to 199998 add up.
    QTest::newRow("nested past any record")
        << QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))
        << QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
  }
  void prettyPrint() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(prettyJson(text), shown);
  }

  // The reason column is an int and is cast back to the enum in the test. The rows column lists
  // the optional rows that must be there; those not listed must be absent.
  void recordRowsShowOnlyWhatTheyHave_data() {
    QTest::addColumn<QString>("replaces");
    QTest::addColumn<QString>("replacedBy");
    QTest::addColumn<int>("revokeReason");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("revokeText");
    // A reference without a revoke reason shows nothing, hence RMA-9 here together with an empty
    // list of rows.
    QTest::newRow("plain") << ""
                           << "" << int(pb::REVOKE_REASON_UNSPECIFIED) << "RMA-9" << QStringList{} << "";
    QTest::newRow("replaced, revoked")
        << "BOR-OLD"
        << "BOR-NEW" << int(pb::REVOKE_REASON_STOLEN) << "RMA-9"
        << QStringList{"replaces", "replaced-by", "revoke-reason"} << "stolen RMA-9";
    // The reason stands alone, with no trailing space where the reference would follow.
    QTest::newRow("revoked without reference")
        << ""
        << "" << int(pb::REVOKE_REASON_FAULTY) << "" << QStringList{"revoke-reason"} << "faulty";
  }
  void recordRowsShowOnlyWhatTheyHave() {
    QFETCH(QString, replaces);
    QFETCH(QString, replacedBy);
    QFETCH(int, revokeReason);
    QFETCH(QString, reference);
    QFETCH(QStringList, rows);
    QFETCH(QString, revokeText);
    SmallWorld world = FakeDemo::smallWorld();
    world.device({.id = QStringLiteral("BOR-1"), .replaces = replaces});
    // These fields are written straight into the stored record, which has to happen before start()
    // takes the world over.
    pb::Device& device = world.world.devices[QStringLiteral("BOR-1")];
    device.set_replaced_by(replacedBy.toStdString());
    device.set_revoke_reason(pb::RevokeReason(revokeReason));
    device.set_revoke_reference(reference.toStdString());
    device.mutable_push()->set_last_error("gateway said no");
    start(std::move(world));
    QVERIFY(openPage(QStringLiteral("BOR-1")));

    for (const char* row : {"replaces", "replaced-by", "revoke-reason"}) {
      const bool shown =
          screen()->findChild<QWidget*>(QStringLiteral("record-") + QLatin1String(row)) != nullptr;
      // Compares both ways, so a surplus row fails just as a missing one does.
      QCOMPARE(shown, rows.contains(QLatin1String(row)));
    }
    if (!replaces.isEmpty()) QCOMPARE(recordValue("replaces"), replaces);
    if (!revokeText.isEmpty()) QCOMPARE(recordValue("revoke-reason"), revokeText);
    QCOMPARE(recordValue("id"), QStringLiteral("BOR-1"));
    QCOMPARE(recordValue("package"), QStringLiteral("base.family"));
    // What follows "last " is left open, so the text is checked from its start and from its end.
    // The error takes a second line of its own.
    QVERIFY(recordValue("push").startsWith(QStringLiteral("synced · 1 attempt(s) · last ")));
    QVERIFY(recordValue("push").endsWith(QStringLiteral("\ngateway said no")));
    // With a record loaded the title is more than the bare id, which is what
    // failedFirstLoadShowsThePaneAndRetryLoads() finds before any record has come.
    QCOMPARE(m_pages->top()->findChild<QLabel*>(QStringLiteral("pushed-page-title"))->text(),
             QStringLiteral("Room of BOR-1"));
  }

  // The six entries of a row match names[] in the test by position, so an action added there needs
  // an entry in every row here. For an active device the third entry, resume, is "-" because
  // suspend is offered in its place.
  void actionsFollowTheStatus_data() {
    QTest::addColumn<int>("status");
    // Per action in the page's order: "-" hidden, "off" shown disabled, "on" shown enabled.
    QTest::addColumn<QStringList>("states");
    QTest::newRow("active") << int(pb::DEVICE_STATUS_ACTIVE)
                            << QStringList{"on", "on", "-", "on", "on", "on"};
    QTest::newRow("suspended") << int(pb::DEVICE_STATUS_SUSPENDED)
                               << QStringList{"on", "-", "on", "on", "on", "on"};
    QTest::newRow("dormant") << int(pb::DEVICE_STATUS_DORMANT)
                             << QStringList{"on", "-", "on", "on", "on", "on"};
    // Removed and revoked are final: suspend and resume vanish, while the other four stay in view
    // but disabled.
    QTest::newRow("removed") << int(pb::DEVICE_STATUS_REMOVED)
                             << QStringList{"off", "-", "-", "off", "off", "off"};
    QTest::newRow("revoked") << int(pb::DEVICE_STATUS_REVOKED)
                             << QStringList{"off", "-", "-", "off", "off", "off"};
    // An unknown status offers neither suspend nor resume, as there is no telling which would
    // apply, and leaves the rest enabled.
    QTest::newRow("unspecified") << int(pb::DEVICE_STATUS_UNSPECIFIED)
                                 << QStringList{"on", "-", "-", "on", "on", "on"};
  }
  void actionsFollowTheStatus() {
    QFETCH(int, status);
    QFETCH(QStringList, states);
    start({{.id = QStringLiteral("BOR-1"), .status = pb::DeviceStatus(status)}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    const char* names[] = {"changePackage", "suspend", "resume", "replace", "revoke", "remove"};
    for (int i = 0; i < 6; ++i) {
      ButtonBase* button = action(names[i]);
      QVERIFY2(button, names[i]);
      // Visibility is asked first, since a hidden button may well be enabled.
      const QString state = !button->isVisible() ? "-" : button->isEnabled() ? "on" : "off";
      // The name is added to both sides so that a failure reads like "off revoke" against "on
      // revoke" and says which action differs.
      QCOMPARE(state + " " + names[i], states.at(i) + " " + names[i]);
    }
  }

  // The owners watch the service and never operate devices: every write would be refused, so none
  // is offered, and the page says why.
  void ownersSeeTheWritesDisabledAndWhy_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("owner");
    QTest::newRow("auditor") << "cadmo" << true;
    QTest::newRow("witness") << "dessa" << true;
    QTest::newRow("agent") << "anvik" << false;
  }
  void ownersSeeTheWritesDisabledAndWhy() {
    QFETCH(QString, user);
    QFETCH(bool, owner);
    SmallWorld world = FakeDemo::smallWorld();
    world.device({.id = QStringLiteral("BOR-1")});
    start(std::move(world), QStringLiteral("demo-b"), user);
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // Resume is left out because the device is active and the button is hidden for everyone.
    for (const char* name : {"changePackage", "suspend", "replace", "revoke", "remove"}) {
      QVERIFY2(action(name)->isVisible(), name);
      QCOMPARE(action(name)->isEnabled(), !owner);
    }
    auto* hint = screen()->findChild<StyledLabel*>(QStringLiteral("detail-actions-hint"));
    QVERIFY(hint);
    QCOMPARE(hint->isVisible(), owner);
    if (owner)
      QCOMPARE(hint->text(),
               QStringLiteral("The auditor and witness roles watch the service and never operate "
                              "devices: these actions are for the operator's staff."));
    // Reloading only reads, so it stays open to every role.
    QVERIFY(screen()->reloadAction()->isEnabled());

    // A click on an action opens its prompt only where it is offered; an owner's sends nothing.
    QTest::mouseClick(action("suspend"), Qt::LeftButton);
    // Asked without polling: the prompt is expected to be up by the time the click returns, and
    // for an owner no prompt may be there.
    QCOMPARE(editorOf(QStringLiteral("reason-field")) != nullptr, !owner);
    if (!owner) {
      press(findShown(QStringLiteral("dialog-cancel")));
      QTRY_VERIFY(!editorOf(QStringLiteral("reason-field")));
    }
    // Holds for staff as well, because their prompt was cancelled above.
    QVERIFY(api().writeKeys.isEmpty());
    QVERIFY(!m_host->hasToast());
  }

  // Each action answers its keys while it is offered, and its hint names them.
  void actionsAnswerTheirKeys_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opens");
    QTest::newRow("change package") << int(pb::DEVICE_STATUS_ACTIVE) << "changePackage" << int(Qt::Key_P)
                                    << "package-dialog";
    QTest::newRow("suspend") << int(pb::DEVICE_STATUS_ACTIVE) << "suspend" << int(Qt::Key_S)
                             << "reason-dialog";
    QTest::newRow("resume") << int(pb::DEVICE_STATUS_SUSPENDED) << "resume" << int(Qt::Key_S)
                            << "reason-dialog";
    QTest::newRow("replace") << int(pb::DEVICE_STATUS_ACTIVE) << "replace" << int(Qt::Key_R)
                             << "replace-dialog";
    QTest::newRow("revoke") << int(pb::DEVICE_STATUS_ACTIVE) << "revoke" << int(Qt::Key_K) << "revoke-dialog";
    QTest::newRow("remove") << int(pb::DEVICE_STATUS_ACTIVE) << "remove" << int(Qt::Key_D) << "reason-dialog";
    QTest::newRow("final device: nothing")
        << int(pb::DEVICE_STATUS_REVOKED) << "revoke" << int(Qt::Key_K) << "";
  }
  void actionsAnswerTheirKeys() {
    QFETCH(int, status);
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(QString, opens);
    start({{.id = QStringLiteral("BOR-1"), .status = pb::DeviceStatus(status)}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // The fetched column named action hides the member function, hence the explicit this.
    ButtonBase* button = this->action(qPrintable(action));
    // The keys are Ctrl, Shift and the letter. The hint is compared in the platform's own
    // notation, and the final device shows that a disabled action still names its keys.
    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key(key));
    QVERIFY(Hint::of(button));
    QVERIFY2(Hint::of(button)->text().endsWith(QStringLiteral(" (") +
                                               keys.toString(QKeySequence::NativeText) + QLatin1Char(')')),
             qPrintable(Hint::of(button)->text()));
    QTest::keyClick(screen(), Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
    if (opens.isEmpty()) {
      // Absence cannot be polled for, so the test allows a fixed time in which a dialog would have
      // appeared.
      QTest::qWait(150);
      for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<QDialog*>(top) && top->isVisible()), qPrintable(top->objectName()));
      return;
    }
    QDialog* dialog = nullptr;
    // Matches the window's own name and keeps the dialog, so that it can be closed after the
    // check.
    const auto shown = [&dialog, &opens] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == opens) dialog = qobject_cast<QDialog*>(top);
      return dialog != nullptr;
    };
    QTRY_VERIFY(shown());
    // Rejecting ends the prompt without a write and leaves no window behind for the next row.
    dialog->reject();
  }

  // After a dialog and its write the focus was nowhere to be seen: the opener had gone inert.
  void focusComesBackToTheOpenerAfterItsDialog_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("focused");
    QTest::newRow("suspended: the action now offered") << true << "action-resume";
    QTest::newRow("cancelled: the opener") << false << "action-suspend";
  }
  void focusComesBackToTheOpenerAfterItsDialog() {
    QFETCH(bool, confirm);
    QFETCH(QString, focused);
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // By keys: Tab until the action has the focus, then Space opens its dialog.
    for (int i = 0; i < 40 && QApplication::focusWidget() != action("suspend"); ++i)
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_host.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), action("suspend"));
    QTest::keyClick(action("suspend"), Qt::Key_Space);
    QTRY_VERIFY(editorOf(QStringLiteral("reason-field")));
    if (confirm) {
      QTest::keyClicks(editorOf(QStringLiteral("reason-field")), QStringLiteral("wall mount broke"));
      press(findShown(QStringLiteral("reason-confirm")));
    } else {
      QTest::keyClick(editorOf(QStringLiteral("reason-field")), Qt::Key_Escape);
    }
    waitIdle();
    // Version 2 on the page shows that the record was read again after the write, so the buttons
    // have settled before the focus is judged.
    if (confirm) QTRY_COMPARE(recordValue("version"), QStringLiteral("2"));
    // No widget has the application focus while none of its windows is active, and a closing
    // dialog need not hand activation back by itself.
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
  }

  void busyDisablesEveryActionButNotReload() {
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // Holding the write keeps the page in its busy state for as long as the checks need.
    api().held.insert(QStringLiteral("write"));
    suspendWith(QStringLiteral("wall mount broke"));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    QVERIFY(screen()->isBusy());
    for (const char* name : {"changePackage", "suspend", "replace", "revoke", "remove"})
      QVERIFY2(!action(name)->isEnabled(), name);
    QVERIFY(screen()->reloadAction()->isEnabled());

    api().release();
    waitIdle();
    QCOMPARE(recordValue("version"), QStringLiteral("2"));
    // The same place now offers the opposite action: the device went from version 1, active, to
    // version 2, suspended.
    QVERIFY(action("resume")->isVisible() && action("resume")->isEnabled());
    QVERIFY(!action("suspend")->isVisible());
    QVERIFY(!m_mode->frozen());
  }

  // A repeat of the same write on the same version carries the same key exactly while the first
  // attempt's fate is unknown.
  void idempotencyKeyOfARepeat_data() {
    QTest::addColumn<std::exception_ptr>("firstFailure");
    QTest::addColumn<bool>("firstSkipsStore");
    QTest::addColumn<QString>("secondReason");
    QTest::addColumn<bool>("sameKey");
    const QString same = QStringLiteral("fell off the wall");
    QTest::newRow("unavailable") << refusal(14) << false << same << true;
    QTest::newRow("deadline exceeded") << refusal(4) << false << same << true;
    // An error that is no ApiException says nothing about the outcome either, so it counts as
    // unknown.
    QTest::newRow("not a refusal") << std::make_exception_ptr(std::runtime_error("lost")) << false << same
                                   << true;
    // A null pointer stands for no failure. The write is answered as done while the store stays as
    // it was, so the second attempt meets the same version with the same reason, and only the
    // known outcome calls for a new key.
    QTest::newRow("done") << std::exception_ptr() << true << same << false;
    // A definite refusal settles the first attempt, so the next try is a new write.
    QTest::newRow("another refusal") << refusal(9, pb::ERROR_REASON_INVALID_STATE) << false << same << false;
    // The outcome is unknown here too, but another reason makes it a different write, which must
    // not pass for a repeat.
    QTest::newRow("unavailable, then another reason") << refusal(14) << false << "another reason" << false;
  }
  void idempotencyKeyOfARepeat() {
    QFETCH(std::exception_ptr, firstFailure);
    QFETCH(bool, firstSkipsStore);
    QFETCH(QString, secondReason);
    QFETCH(bool, sameKey);
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    api().nextWriteFailure = firstFailure;
    api().nextWriteSkipsStore = firstSkipsStore;
    suspendWith(QStringLiteral("fell off the wall"));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    waitIdle();
    if (firstFailure) QVERIFY(!toastText().isEmpty());
    // True in every row, so a changed version can never be what made the two keys differ.
    QCOMPARE(shownVersion(), 1);

    suspendWith(secondReason);
    QTRY_COMPARE(api().writeKeys.size(), 2);
    waitIdle();
    QCOMPARE(api().writeKeys.at(0) == api().writeKeys.at(1), sameKey);
    // Two empty keys would compare as equal, so the row needs a real key to mean anything.
    QVERIFY(!api().writeKeys.at(1).isEmpty());
  }

  void staleWriteShowsTheCurrentRecordAndReloadsOnlyWhenAsked_data() {
    QTest::addColumn<bool>("reload");
    QTest::newRow("reload") << true;
    QTest::newRow("cancel") << false;
  }
  void staleWriteShowsTheCurrentRecordAndReloadsOnlyWhenAsked() {
    QFETCH(bool, reload);
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // Another operator's write lands after the page loaded.
    const auto other =
        call(m_demo->activation()->setPackage(SetPackageArgs{.deviceId = QStringLiteral("BOR-1"),
                                                             .expectedVersion = 1,
                                                             .basePackage = QStringLiteral("base.premium"),
                                                             .addons = {},
                                                             .reason = QStringLiteral("upsell"),
                                                             .idempotencyKey = {}}));
    QVERIFY(other.ok());
    // Loading the page reads the journal, so this count shows whether the page reloaded once or
    // not at all.
    const int loadsBefore = api().journalLoads;

    suspendWith(QStringLiteral("wall mount broke"));
    QTRY_VERIFY(findShown(QStringLiteral("stale-reload")));
    // The page behind the dialog must not change until the user has asked for it.
    QCOMPARE(shownVersion(), 1);
    // The dialog shows the record the service's refusal carried, not the one on the page.
    QWidget* dialog = findShown(QStringLiteral("stale-dialog"));
    QVERIFY(dialog);
    auto* version = dialog->findChild<StyledLabel*>(QStringLiteral("stale-version"));
    QVERIFY(version);
    QCOMPARE(version->text(), QStringLiteral("Current record (version 2)"));
    const auto current = call(m_demo->activation()->getDevice(QStringLiteral("BOR-1")));
    auto* packages = dialog->findChild<ToneChip*>(QStringLiteral("device-summary-packages"));
    QVERIFY(packages);
    // The label is compared with the application's own presentation of the stored record, then
    // searched for base.premium, so that two equally outdated labels cannot pass.
    QCOMPARE(packages->label(), packageSetChipOptions(*current.value).label);
    QVERIFY2(packages->label().contains(QLatin1String("base.premium")), qPrintable(packages->label()));
    if (reload)
      press(findShown(QStringLiteral("stale-reload")));
    else
      QTest::keyClick(findShown(QStringLiteral("stale-reload"))->window(), Qt::Key_Escape);
    waitIdle();
    QTRY_VERIFY(!findShown(QStringLiteral("stale-reload")));
    QCOMPARE(shownVersion(), reload ? 2 : 1);
    QCOMPARE(recordValue("package"), reload ? QStringLiteral("base.premium") : QStringLiteral("base.family"));
    QCOMPARE(api().journalLoads, loadsBefore + (reload ? 1 : 0));
    // Nothing was overwritten.
    const auto stored = call(m_demo->activation()->getDevice(QStringLiteral("BOR-1")));
    // Still active, even after choosing to reload: the refused suspension is dropped and not sent
    // again on the new version.
    QCOMPARE(stored.value->status(), pb::DEVICE_STATUS_ACTIVE);
  }

  void revokeNoteFollowsTheReason_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("note");
    // Stolen and compromised mean the keys may be in other hands, so they lead to a rotation
    // proposal; the other three reasons only end the device's entitlement.
    const QString rotation =
        QStringLiteral("Revoked. A key-rotation proposal was created for the bundles this device held.");
    const QString never = QStringLiteral("Revoked. This device never regains entitlement (I11).");
    QTest::newRow("stolen") << "stolen" << rotation;
    QTest::newRow("compromised") << "compromised" << rotation;
    QTest::newRow("lost") << "lost" << never;
    QTest::newRow("faulty") << "faulty" << never;
    QTest::newRow("upgrade") << "upgrade" << never;
  }
  void revokeNoteFollowsTheReason() {
    QFETCH(QString, reason);
    QFETCH(QString, note);
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // The blanks around the reference must be gone from the stored value: the row below reads
    // "stolen RMA-7" with single spacing.
    revokeWith(reason, QStringLiteral(" RMA-7 "));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    waitIdle();
    QCOMPARE(noticeText(), note);
    QCOMPARE(recordValue("revoke-reason"), reason + QStringLiteral(" RMA-7"));
    // Revocation is final, so the button stays disabled although the write is over.
    QVERIFY(!action("revoke")->isEnabled());
  }

  void writesLeaveTheirNoteAndProposal() {
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));

    press(action("remove"));
    answerReason(QStringLiteral("customer moved"));
    waitIdle();
    QTRY_COMPARE(api().writeKeys.size(), 1);
    // Idle is awaited again because the first wait may have ended before the write began.
    waitIdle();
    QCOMPARE(noticeText(),
             QStringLiteral("Removal proposed. A different person with the approver role must decide it."));
    QVERIFY(screen()->findChild<QWidget*>(QStringLiteral("detail-proposal")));

    // The next write clears both; a suspension leaves no note.
    suspendWith(QStringLiteral("unpaid"));
    QTRY_COMPARE(api().writeKeys.size(), 2);
    waitIdle();
    // Checks that the earlier note was cleared and not merely left unreplaced, since this write
    // has no text of its own.
    QCOMPARE(noticeText(), QString());
    QVERIFY(!screen()->findChild<QWidget*>(QStringLiteral("detail-proposal")));

    press(action("changePackage"));
    QTRY_VERIFY(findShown(QStringLiteral("package-base-base.premium")));
    tap(findShown(QStringLiteral("package-base-base.premium")));
    press(findShown(QStringLiteral("dialog-confirm")));
    QTRY_COMPARE(api().writeKeys.size(), 3);
    waitIdle();
    QCOMPARE(
        noticeText(),
        QStringLiteral("Package changed. The gateway applies it on the next segment request (within 30 s)."));
    QCOMPARE(recordValue("package"), QStringLiteral("base.premium"));
  }

  void answersWithAProposalStayOnThePage() {
    SmallWorld world = FakeDemo::smallWorld();
    // Replacements on this operator's devices need an approver.
    world.device({.operatorId = QStringLiteral("demo-a"), .id = QStringLiteral("AUR-1")})
        .pairing(QStringLiteral("demo-a"), QStringLiteral("482913"));
    start(std::move(world), QStringLiteral("demo-a"));
    // Held as a QPointer so that the comparison below notices if the page was closed or exchanged
    // in between.
    QPointer<DeviceDetailScreen> page = openPage(QStringLiteral("AUR-1"));
    QVERIFY(page);

    press(action("replace"));
    QTRY_VERIFY(editorOf(QStringLiteral("replace-code")));
    QTest::keyClicks(editorOf(QStringLiteral("replace-code")), QStringLiteral("482913"));
    press(findShown(QStringLiteral("dialog-confirm")));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    waitIdle();
    // An answer that is only a proposal created no new device, so the page stays where it is,
    // unlike in replacementMovesToTheNewDeviceAndBackReachesTheList().
    QCOMPARE(screen(), page.data());
    QVERIFY(screen()->findChild<QWidget*>(QStringLiteral("detail-proposal")));
    QCOMPARE(noticeText(), QString());

    // A prepared answer reports the change as made and carries a proposal as well, so the page has
    // to show the note and the card together.
    pb::Proposal proposal;
    proposal.set_id("prop_pkg");
    proposal.set_action("device.set_package");
    proposal.set_summary("Move AUR-1 to Premium");
    *api().packageAnswer.mutable_proposal() = proposal;
    api().nextWriteSkipsStore = true;
    press(action("changePackage"));
    QTRY_VERIFY(findShown(QStringLiteral("dialog-confirm")));
    press(findShown(QStringLiteral("dialog-confirm")));
    QTRY_COMPARE(api().writeKeys.size(), 2);
    waitIdle();
    QCOMPARE(
        noticeText(),
        QStringLiteral("Package changed. The gateway applies it on the next segment request (within 30 s)."));
    auto* card = screen()->findChild<QWidget*>(QStringLiteral("detail-proposal"));
    QVERIFY(card);
    // The replacement had already put a card on the page, so the mere presence of one proves
    // little. The summary text shows that this is the new proposal.
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
      return label->text() == QStringLiteral("Move AUR-1 to Premium");
    }));
  }

  void secondChangePackageWhilePackagesLoadIsIgnored() {
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    api().held.insert(QStringLiteral("listPackages"));
    press(action("changePackage"));
    // The button is still enabled, as press() insists, so it is the page itself that must ignore a
    // second start while the first one waits for its packages.
    press(action("changePackage"));
    QCOMPARE(api().packageLoads, 1);
    api().release();
    QTRY_VERIFY(findShown(QStringLiteral("dialog-cancel")));
    // Gives a second dialog the chance to show before they are counted.
    QTest::qWait(0);
    int dialogs = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      dialogs += top->isVisible() && qobject_cast<QDialog*>(top);
    QCOMPARE(dialogs, 1);
    press(findShown(QStringLiteral("dialog-cancel")));
    QTRY_VERIFY(!findShown(QStringLiteral("dialog-cancel")));
    QVERIFY(api().writeKeys.isEmpty());
    // Cancelled: the action can start again, once the dialog's end has reached it.
    QVERIFY(QTest::qWaitFor([this] {
      // Clicks until one is accepted. Those that come before the cancelled run has finished are
      // ignored and load nothing, so the count reaches 2 with the first click that counts.
      QTest::mouseClick(action("changePackage"), Qt::LeftButton);
      return api().packageLoads == 2;
    }));
    QTRY_VERIFY(findShown(QStringLiteral("dialog-cancel")));
    press(findShown(QStringLiteral("dialog-cancel")));
  }

  void replacementMovesToTheNewDeviceAndBackReachesTheList() {
    SmallWorld world = FakeDemo::smallWorld();
    world.device({.id = QStringLiteral("BOR-1")}).pairing(QStringLiteral("demo-b"), QStringLiteral("482913"));
    start(std::move(world));
    QPointer<DeviceDetailScreen> old = openPage(QStringLiteral("BOR-1"));
    QVERIFY(old);
    const int loadsBefore = api().journalLoads;
    // Frozen beforehand, so the check further down can see that a write which went through ends
    // that state.
    m_mode->setFrozen(true);

    press(action("replace"));
    QTRY_VERIFY(editorOf(QStringLiteral("replace-code")));
    // The blanks around the code have to be trimmed, or it would not match the pairing 482913.
    QTest::keyClicks(editorOf(QStringLiteral("replace-code")), QStringLiteral(" 482913 "));
    // The reason matters: a stolen device brings the key-rotation proposal that the toast
    // announces.
    tap(findShown(QStringLiteral("revoke-reason-stolen")));
    press(findShown(QStringLiteral("dialog-confirm")));

    QTRY_VERIFY(screen() && screen() != old.data());
    // The new page takes the old one's place instead of lying on top, so one step back leads to
    // the list and not to the replaced device.
    QCOMPARE(m_pages->depth(), 1);
    QTRY_VERIFY(screen()->device().has_value());
    QCOMPARE(QString::fromStdString(screen()->device()->replaces()), QStringLiteral("BOR-1"));
    QVERIFY(toastText().startsWith(QStringLiteral("Key rotation proposed: ")));
    // The prefix alone would not name a proposal, so something must follow it.
    QVERIFY(toastText().size() > QStringLiteral("Key rotation proposed: ").size());
    QVERIFY(!m_mode->frozen());
    // The old page went without reloading.
    QCOMPARE(api().journalLoads, loadsBefore + 1);
    QTRY_VERIFY(!old);
    QCOMPARE(m_pages->top()->findChild<QWidget*>(QStringLiteral("back"))->accessibleName(),
             QStringLiteral("Back to Devices"));

    // Back keeps the name and target of the page that was replaced.
    press(m_pages->top()->findChild<QWidget*>(QStringLiteral("back")));
    QCOMPARE(m_pages->depth(), 0);
    QVERIFY(m_pages->home()->isVisible());
  }

  // Free texts that hold the old separator: reference "a|b" with label "c" is another write than
  // reference "a" with label "b|c", and each repeat of one keeps its own key.
  void replaceTextsWithTheSeparatorStayApart() {
    SmallWorld world = FakeDemo::smallWorld();
    world.device({.id = QStringLiteral("BOR-1")}).pairing(QStringLiteral("demo-b"), QStringLiteral("482913"));
    start(std::move(world));
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // Joined by a bar, the first two attempts would both read "a|b|c". The third repeats the first
    // after another write came between, so one remembered key is not enough: the first has to
    // survive the second.
    const struct {
      const char* reference;
      const char* label;
    } attempts[] = {{"a|b", "c"}, {"a", "b|c"}, {"a|b", "c"}};
    for (const auto& attempt : attempts) {
      // Each outcome stays unknown, so each key is kept for a repeat.
      api().nextWriteFailure = refusal(14);
      const qsizetype before = api().writeKeys.size();
      replaceWith(QStringLiteral("482913"), QLatin1String(attempt.reference), QLatin1String(attempt.label));
      QTRY_COMPARE(api().writeKeys.size(), before + 1);
      waitIdle();
    }
    QVERIFY(api().writeKeys.at(0) != api().writeKeys.at(1));
    QCOMPARE(api().writeKeys.at(2), api().writeKeys.at(0));
  }

  // The replacement's answer comes while another page stands over the old one.
  void replacementBeneathAnotherPageTakesTheOldPagesPlace() {
    SmallWorld world = FakeDemo::smallWorld();
    world.device({.id = QStringLiteral("BOR-1")})
        .device({.id = QStringLiteral("BOR-2")})
        .pairing(QStringLiteral("demo-b"), QStringLiteral("482913"));
    start(std::move(world));
    QPointer<DeviceDetailScreen> old = openPage(QStringLiteral("BOR-1"));
    QVERIFY(old);
    // Only the write is held, so the second page can still load its record while the replacement
    // waits for its answer.
    api().held.insert(QStringLiteral("write"));
    press(action("replace"));
    QTRY_VERIFY(editorOf(QStringLiteral("replace-code")));
    QTest::keyClicks(editorOf(QStringLiteral("replace-code")), QStringLiteral("482913"));
    tap(findShown(QStringLiteral("revoke-reason-stolen")));
    press(findShown(QStringLiteral("dialog-confirm")));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    QPointer<DeviceDetailScreen> over = openPage(QStringLiteral("BOR-2"));
    QVERIFY(over && over != old);

    api().release();
    QTRY_VERIFY(!old);
    // The page over it stays on top; beneath it, the new device's page.
    QCOMPARE(m_pages->depth(), 2);
    QCOMPARE(screen(), over.data());
    // Closing the top page uncovers the replacement, which shows that it was put beneath and not
    // just announced.
    press(m_pages->top()->findChild<QWidget*>(QStringLiteral("back")));
    QCOMPARE(m_pages->depth(), 1);
    QTRY_VERIFY(screen() && screen()->device().has_value());
    QCOMPARE(QString::fromStdString(screen()->device()->replaces()), QStringLiteral("BOR-1"));
    // The new page took over the origin from the page it replaced, although another page covered
    // it at the time.
    QCOMPARE(m_pages->top()->findChild<QWidget*>(QStringLiteral("back"))->accessibleName(),
             QStringLiteral("Back to Devices"));
    press(m_pages->top()->findChild<QWidget*>(QStringLiteral("back")));
    QCOMPARE(m_pages->depth(), 0);
  }

  void journalTitleCountsAndLoadMoreAppends() {
    start({{.id = QStringLiteral("BOR-1")}});
    // Pages are keyed by the token that asks for them: the empty one gives rows 100 to 149 and
    // points to p2, which gives 150 to 152 and ends the journal.
    api().journalPages =
        QHash<QString, pb::ListJournalResponse>{{QString(), journalPage(100, 50, QStringLiteral("p2"))},
                                                {QStringLiteral("p2"), journalPage(150, 3, {})}};
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // "first" stands in the title as long as more rows can be loaded. After the last page it gives
    // the plain total, 50 + 3 = 53.
    QCOMPARE(journalTitle(), QStringLiteral("Journal (first 50)"));
    auto* more = screen()->findChild<ButtonBase*>(QStringLiteral("journal-more"));
    QVERIFY(more->isVisible());

    api().held.insert(QStringLiteral("listJournal"));
    press(more);
    QVERIFY(!more->isEnabled());
    const int loads = api().journalLoads;
    // Calls the page directly, past the disabled button: the guard against a second load must be
    // in the page as well.
    QMetaObject::invokeMethod(screen(), [s = screen()] { s->loadMoreJournal(); });
    QTest::qWait(0);
    QCOMPARE(api().journalLoads, loads);
    api().release();
    QTRY_COMPARE(journalTitle(), QStringLiteral("Journal (53)"));
    QVERIFY(!more->isVisible());
    // Row 152 is the last one of the second page, so the whole page was appended.
    QVERIFY(screen()->findChild<JournalTile*>(QStringLiteral("journal-tile-152")));
    QCOMPARE(screen()->findChildren<JournalTile*>().size(), 53);
  }

  void overtakenLoadIsDropped() {
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // Holding the journal stops a reload halfway, after it has read the record and before it can
    // show it.
    api().held.insert(QStringLiteral("listJournal"));
    // The first reload reads version 1, then waits for its journal.
    QTest::keyClick(screen(), Qt::Key_F5);
    QTRY_COMPARE(api().journalLoads, 2);
    const auto other =
        call(m_demo->activation()->setPackage(SetPackageArgs{.deviceId = QStringLiteral("BOR-1"),
                                                             .expectedVersion = 1,
                                                             .basePackage = QStringLiteral("base.premium"),
                                                             .addons = {},
                                                             .reason = QStringLiteral("upsell"),
                                                             .idempotencyKey = {}}));
    QVERIFY(other.ok());
    // The second reads version 2 and is answered first.
    QTest::keyClick(screen(), Qt::Key_F5);
    QTRY_COMPARE(api().journalLoads, 3);
    // Answers the second reload ahead of the first, which puts the answers in the opposite order
    // of the requests.
    api().releaseNewest();
    QTRY_COMPARE(shownVersion(), 2);
    api().release();
    // The opening load and both reloads are answered by now. Without this wait the check below
    // could pass before the outdated answer had even come.
    QTRY_COMPARE(api().journalAnswers, 3);
    QCOMPARE(shownVersion(), 2);
    QCOMPARE(recordValue("package"), QStringLiteral("base.premium"));
  }

  void journalPageAskedBeforeAReloadIsDropped() {
    start({{.id = QStringLiteral("BOR-1")}});
    api().journalPages =
        QHash<QString, pb::ListJournalResponse>{{QString(), journalPage(100, 50, QStringLiteral("p2"))},
                                                {QStringLiteral("p2"), journalPage(150, 3, {})}};
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    api().held.insert(QStringLiteral("listJournal"));
    press(screen()->findChild<ButtonBase*>(QStringLiteral("journal-more")));
    // The reload's first page is answered while the second page is still on its way.
    api().held.clear();
    // Counted after the button press, so the held page request is already included and the reload
    // adds exactly one.
    const int loads = api().journalLoads;
    QTest::keyClick(screen(), Qt::Key_F5);
    QTRY_COMPARE(api().journalLoads, loads + 1);
    QTest::qWait(0);
    // Now the page asked for before the reload comes in; its 3 rows belong to a list that is no
    // longer shown.
    api().release();
    // Dropping the answer must not leave the button disabled, or the rest of the journal would be
    // out of reach.
    QTRY_VERIFY(screen()->findChild<ButtonBase*>(QStringLiteral("journal-more"))->isEnabled());
    QCOMPARE(screen()->findChildren<JournalTile*>().size(), 50);
    QCOMPARE(journalTitle(), QStringLiteral("Journal (first 50)"));
  }

  void emptyJournalSaysSo() {
    start({{.id = QStringLiteral("BOR-1")}});
    // With no page listed the journal comes back without rows, and the page shows a line saying so
    // instead of a bare title.
    api().journalPages = QHash<QString, pb::ListJournalResponse>{};
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    QCOMPARE(journalTitle(), QStringLiteral("Journal (0)"));
    QVERIFY(screen()->findChild<QWidget*>(QStringLiteral("journal-empty"))->isVisible());
    QVERIFY(!screen()->findChild<QWidget*>(QStringLiteral("journal-more"))->isVisible());
  }

  void journalTileOpensByClickOrSpace() {
    start({{.id = QStringLiteral("BOR-1")}});
    api().journalPages = QHash<QString, pb::ListJournalResponse>{{QString(), journalPage(7, 2, {})}};
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    auto* tile = screen()->findChild<JournalTile*>(QStringLiteral("journal-tile-7"));
    QVERIFY(tile);
    // The body is not built before the first opening, so a long journal does not format texts
    // nobody looks at.
    QVERIFY(!tile->findChild<QWidget*>(QStringLiteral("journal-before")));
    auto* header = tile->findChild<QWidget*>(QStringLiteral("journal-tile-header"));
    press(header);
    QVERIFY(tile->isExpanded());
    QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("journal-before"))->text(),
             QStringLiteral("{\n  \"status\": \"ACTIVE\",\n  \"version\": 9007199254740993\n}"));
    QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("journal-after"))->text(),
             QStringLiteral("not json at all"));
    // Recorded text may contain markup characters; as plain text they are shown and not
    // interpreted.
    QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("journal-after"))->textFormat(), Qt::PlainText);
    press(header);
    QVERIFY(!tile->isExpanded());
    // Closing hides the body but keeps it, so here the widget is found and must be invisible.
    QVERIFY(!tile->findChild<QWidget*>(QStringLiteral("journal-before"))->isVisible());

    header->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header, Qt::Key_Space);
    QVERIFY(tile->isExpanded());
    // A reload keeps open what was open.
    QTest::keyClick(screen(), Qt::Key_F5);
    // A reload makes new tiles, so another pointer shows that it has finished. The old one is only
    // compared, never followed. The open state is then carried over by the row's number.
    QTRY_VERIFY(screen()->findChild<JournalTile*>(QStringLiteral("journal-tile-7")) != tile);
    QTRY_VERIFY(screen()->findChild<JournalTile*>(QStringLiteral("journal-tile-7"))->isExpanded());
  }

  void failedFirstLoadShowsThePaneAndRetryLoads() {
    start({{.id = QStringLiteral("BOR-1")}});
    // Set before the page opens, so the very first read of the device fails. open() is used
    // directly since openPage() would wait its full time for a record that cannot come.
    api().nextGetDeviceFailure = refusal(14);
    DeviceDetailScreen::open(context(), QStringLiteral("BOR-1"), QStringLiteral("Devices"));
    QTRY_VERIFY(findShown(QStringLiteral("error-pane")));
    // Without a record the id is the only name the page has for its title.
    QCOMPARE(m_pages->top()->findChild<QLabel*>(QStringLiteral("pushed-page-title"))->text(),
             QStringLiteral("BOR-1"));
    press(findShown(QStringLiteral("error-retry")));
    QTRY_VERIFY(screen()->device().has_value());
    QTRY_VERIFY(!findShown(QStringLiteral("error-pane")));
    QCOMPARE(recordValue("id"), QStringLiteral("BOR-1"));
  }

  void failedReloadAfterAWriteWarnsAndKeepsTheRecord() {
    start({{.id = QStringLiteral("BOR-1")}});
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // The write is answered as done and the read that follows it fails. The page had loaded
    // earlier, so the stored failure is met by that read and not by the opening.
    api().nextWriteSkipsStore = true;
    api().nextGetDeviceFailure = refusal(14);
    suspendWith(QStringLiteral("unpaid"));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    waitIdle();
    // The text has to say that the change was saved; a plain failure message would invite the user
    // to send it again.
    QCOMPARE(toastText(),
             QStringLiteral("The change was saved, but the device could not be reloaded. What is shown "
                            "may be out of date. Press Reload."));
    QCOMPARE(m_host->currentToast()->error, true);
    QCOMPARE(recordValue("id"), QStringLiteral("BOR-1"));
  }

  void laterFailuresToastAndKeepWhatIsShown() {
    start({{.id = QStringLiteral("BOR-1")}});
    // The first page points to p2, which keeps the button for more rows available for the second
    // half of the test.
    api().journalPages =
        QHash<QString, pb::ListJournalResponse>{{QString(), journalPage(100, 50, QStringLiteral("p2"))}};
    QVERIFY(openPage(QStringLiteral("BOR-1")));
    // A fixed explanation for code 14, followed by the message carried by the refusal itself.
    const QString unavailable = QStringLiteral(
        "Service unavailable. Gateways keep enforcing from their own store. refused by the test");

    api().nextGetDeviceFailure = refusal(14);
    QTest::keyClick(screen(), Qt::Key_F5);
    QTRY_COMPARE(toastText(), unavailable);
    QCOMPARE(recordValue("id"), QStringLiteral("BOR-1"));
    QVERIFY(!screen()->findChild<QWidget*>(QStringLiteral("error-pane")));

    // The next failure shows the same text, so the old toast has to go first or the wait for it
    // would end at once.
    m_host->dismiss();
    api().nextJournalFailure = refusal(14);
    press(screen()->findChild<ButtonBase*>(QStringLiteral("journal-more")));
    QTRY_COMPARE(toastText(), unavailable);
    QCOMPARE(screen()->findChildren<JournalTile*>().size(), 50);
    QCOMPARE(journalTitle(), QStringLiteral("Journal (first 50)"));
    // The button is usable again, so the same page can be asked for once more.
    QTRY_VERIFY(screen()->findChild<ButtonBase*>(QStringLiteral("journal-more"))->isEnabled());
  }

  void writeEndingAfterThePageClosedChangesNothing() {
    start({{.id = QStringLiteral("BOR-1")}});
    QPointer<DeviceDetailScreen> page = openPage(QStringLiteral("BOR-1"));
    api().held.insert(QStringLiteral("write"));
    // On an open page this failure would raise a toast, so silence at the end shows that the
    // closed page no longer reacts.
    api().nextWriteFailure = refusal(14);
    suspendWith(QStringLiteral("unpaid"));
    QTRY_COMPARE(api().writeKeys.size(), 1);
    // Leaves the page while its write is still held, so the answer finds it closed.
    press(m_pages->top()->findChild<QWidget*>(QStringLiteral("back")));
    QCOMPARE(m_pages->depth(), 0);
    api().release();
    QTRY_VERIFY(!page);
    // One more turn of the event loop, in which a late toast would have come up.
    QTest::qWait(0);
    QVERIFY(!m_host->hasToast());
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below it
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(DeviceDetailScreenTest)
#include "device_detail_screen_test.moc"
