// app_shots: renders the console's root on the demo backend to PNG files, signed out or signed in
// as a demo user, in the light or dark palette, at a given size. For looking at the screens.
//
//   app_shots --out FILE [--dark] [--size WxH] [--user NAME] [--operator ID] [--go KEY] [--frozen]
//             [--device ID [--open-journal]] [--toast TEXT] [--search TEXT] [--tab INDEX [--verify
//             [--expected HASH]]]
//             [--show-decided] [--approve-first] [--gateway-offline] [--clock-ahead SECONDS]
//             [--activate] [--overflow] [--hint KEY] [--open-device TEXT] [--filter-last]
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

#include "api/activation_api.h"
#include "core/auth_api.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "main/app_theme.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/button_base.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/disclosure.h"
#include "ui/controls/hint.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/pressable.h"
#include "ui/controls/show_toast.h"
#include "ui/demo/fake_demo_panel.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/activate/activate_form.h"
#include "ui/screens/activate/activate_screen.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/device/journal_tile.h"
#include "ui/screens/owner/chain/chain_tab.h"
#include "ui/screens/owner/owner_console_screen.h"
#include "ui/screens/pairings/pairings_screen.h"

namespace {

// Lists the innermost shown widgets whose layouts ask for more width than the window has, less
// SHOTS_ROOM pixels (40 for a page's padding): what makes a page scroll sideways.
void printOverflow(QWidget& root) {
  // An unset or non-numeric SHOTS_ROOM counts as 0. With a window 1100 wide and SHOTS_ROOM=40 the
  // room is 1060: a widget asking for 1060 still fits, one asking for 1061 is listed.
  const int room = root.width() - qEnvironmentVariableIntValue("SHOTS_ROOM");
  const auto tooWide = [room](QWidget* w) { return w->isVisible() && w->minimumSizeHint().width() > room; };
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (!tooWide(widget)) continue;
    // A widget counts as innermost when none of its direct children is too wide itself, so a chain
    // of too wide containers is reported once, at its deepest link. Two too wide siblings are both
    // printed, and a hidden child never shifts the blame from its parent.
    bool inner = true;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (tooWide(child)) inner = false;
    if (!inner) continue;
    // Built from the widget upwards by prepending, so it reads from the root's child down to the
    // widget; the class name stands in where no object name is set.
    QStringList path;
    for (QWidget* w = widget; w && w != &root; w = w->parentWidget())
      path.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName());
    std::printf("minimum %d (hint %d): %s\n", widget->minimumSizeHint().width(), widget->sizeHint().width(),
                qUtf8Printable(path.join(QLatin1String(" > "))));
  }
}

}  // namespace

// Builds the demo console, starts the coroutine that brings it to the asked state, then runs the
// event loop until that coroutine's last timer has saved the picture and called exit(). The
// session, backend, panel and root are locals handed on by pointer, so their order matters: the
// root is declared last and therefore destroyed first, while what it points to still exists.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."),
                               QStringLiteral("file"));
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark palette."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("1100x760"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Sign in as this demo user."),
                                QStringLiteral("name"));
  // The default lets --user be given alone.
  const QCommandLineOption op(QStringLiteral("operator"), QStringLiteral("Operator to sign in to."),
                              QStringLiteral("id"), QStringLiteral("demo-b"));
  const QCommandLineOption go(QStringLiteral("go"),
                              QStringLiteral("Destination key (devices, settings, ...)."),
                              QStringLiteral("key"));
  const QCommandLineOption frozen(QStringLiteral("frozen"), QStringLiteral("Show the service as frozen."));
  const QCommandLineOption device(QStringLiteral("device"),
                                  QStringLiteral("Open this device's page (\"first\": the first listed)."),
                                  QStringLiteral("id"));
  const QCommandLineOption openJournal(QStringLiteral("open-journal"),
                                       QStringLiteral("Open the first row of the device's journal."));
  const QCommandLineOption toast(QStringLiteral("toast"), QStringLiteral("Show a toast with this text."),
                                 QStringLiteral("text"));

  const QCommandLineOption search(QStringLiteral("search"),
                                  QStringLiteral("Type this into the devices search field."),
                                  QStringLiteral("text"));
  const QCommandLineOption showDecided(QStringLiteral("show-decided"),
                                       QStringLiteral("Switch the proposals' \"Show decided\" on."));
  const QCommandLineOption approveFirst(
      QStringLiteral("approve-first"),
      QStringLiteral("Approve the first waiting proposal with a reason (as its proposer: the refusal)."));
  const QCommandLineOption tab(QStringLiteral("tab"),
                               QStringLiteral("With --go owner: choose this tab of the owner's console."),
                               QStringLiteral("index"));
  const QCommandLineOption verify(QStringLiteral("verify"),
                                  QStringLiteral("Press the chain tab's \"Verify\"."));
  const QCommandLineOption expected(QStringLiteral("expected"),
                                    QStringLiteral("With --verify: the expected hash to send."),
                                    QStringLiteral("hash"));
  const QCommandLineOption gatewayOffline(QStringLiteral("gateway-offline"),
                                          QStringLiteral("Switch the demo's gateways off first."));
  const QCommandLineOption clockAhead(
      QStringLiteral("clock-ahead"), QStringLiteral("Draw the pairings' countdowns this many seconds later."),
      QStringLiteral("seconds"));
  const QCommandLineOption activate(
      QStringLiteral("activate"),
      QStringLiteral(
          "On the activate page: fill in the first pending code, a base, an add-on and a label, then "
          "press Activate."));
  const QCommandLineOption overflow(
      QStringLiteral("overflow"),
      QStringLiteral("Also print the innermost shown widgets asking for more width than the window has, less "
                     "SHOTS_ROOM pixels (an environment variable: 40 for a page's padding)."));
  const QCommandLineOption hint(
      QStringLiteral("hint"),
      QStringLiteral("Show the hint of the control with this key (as the pointer resting on it)."),
      QStringLiteral("key"));
  const QCommandLineOption openDevice(
      QStringLiteral("open-device"),
      QStringLiteral(
          "Choose \"Open Device…\" (Ctrl+L), type this into the \"Open Device\" dialog and press Return."),
      QStringLiteral("text"));
  const QCommandLineOption filterLast(
      QStringLiteral("filter-last"),
      QStringLiteral("Choose the devices status filter's last choice with the End key."));
  parser.addOptions({out,        dark,        size,           user,       op,          go,           frozen,
                     device,     openJournal, toast,          search,     showDecided, approveFirst, tab,
                     verify,     expected,    gatewayOffline, clockAhead, activate,    overflow,     hint,
                     openDevice, filterLast});
  parser.addHelpOption();
  // Ends the program itself on --help or an unknown option, so nothing below runs with a command
  // line that did not parse.
  parser.process(application);

  // Set before the root is built, so its widgets start out with the chosen palette.
  QApplication::setPalette(parser.isSet(dark) ? AppPalette::dark() : AppPalette::light());
  AppTheme::install();
  Session session;
  // The steps further down run on fixed timers of a few hundred milliseconds, so the backend is
  // asked to add no delay of its own.
  FakeBackend backend(FakeBackend::Options{.session = &session, .latency = std::chrono::milliseconds(0)});
  // The backend needs the session to be built and the session needs the backend's auth, so this
  // half of the link is made afterwards.
  session.setAuth(backend.auth());
  FakeDemoPanel demo(&backend);
  VarnetApp root(
      VarnetApp::Options{.session = &session, .backend = &backend, .demo = &demo, .pages = homePages()});
  // "1100x760" splits into 1100 and 760. A missing or non-numeric part becomes 0, so "800" alone
  // asks for a height of 0.
  const QStringList wh = parser.value(size).split(QLatin1Char('x'));
  root.resize(wh.value(0).toInt(), wh.value(1).toInt());
  // The root must be on screen before the steps below: the hint step and printOverflow() both pass
  // over widgets that are not visible.
  root.show();

  // The closure has to be a named local: a coroutine lambda keeps its captures in the closure
  // object, not in the coroutine's frame, so one called as a temporary would lose them at its
  // first suspension. The timers set inside it fire after the coroutine has finished, so their
  // lambdas may refer to main()'s locals but not to the coroutine's own.
  auto signInAndShoot = [&]() -> QCoro::Task<> {
    // Without --user this whole block is skipped, and with it --go, --gateway-offline,
    // --clock-ahead, --activate, --frozen and --device. The timed steps after it still run, but do
    // nothing where they find no matching widget.
    if (parser.isSet(user)) {
      // A named request: temporaries inside a co_await expression are not safe with this compiler.
      LoginRequest request{.operatorId = parser.value(op),
                           .user = parser.value(user),
                           .password = QStringLiteral("demo"),
                           .totp = QStringLiteral("123456")};
      SessionState state = co_await backend.auth()->login(std::move(request));
      session.signIn(std::move(state));
      // Done before the page is chosen, so that it opens with the gateways already off.
      if (parser.isSet(gatewayOffline)) backend.store()->setGatewayOffline(true);
      // The lookups below search the root for a particular screen, so the destination has to be
      // selected first; if another page was chosen they find none and their step is skipped.
      root.context().navigation->select(parser.value(go));
      if (parser.isSet(clockAhead)) {
        if (auto* pairings = root.findChild<PairingsScreen*>()) {
          const qint64 ahead = parser.value(clockAhead).toLongLong();
          // The offset is captured by value because the clock outlives this block. The time is
          // read anew at each call, so the countdowns keep running: with 90, a call at 12:00:00
          // gets 12:01:30.
          pairings->setClock([ahead] { return QDateTime::currentDateTime().addSecs(ahead); });
        }
      }
      if (parser.isSet(activate)) {
        const auto listed = co_await backend.activation()->listPendingPairings();
        QString code;
        // Pairings that already have a completed device id are passed over; if no other is listed,
        // the code stays empty.
        for (const auto& pairing : listed.pairings())
          if (pairing.completed_device_id().empty()) code = QString::fromStdString(pairing.code());
        // The screen can exist before its form does. The loop below sleeps by co_await, which
        // hands control back to the event loop so that the form can be made meanwhile; a blocking
        // sleep would hold that up. With no screen it ends at once.
        auto* screen = root.findChild<ActivateScreen*>();
        while (screen && !screen->form()) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (screen) {
          screen->findChild<QLineEdit*>(QStringLiteral("activate-code"))->setText(code);
          // As Space on a focused row would: the rows' own actions run.
          const auto press = [](QWidget* row) {
            // sendEvent() delivers before it returns, so the event can live on the stack; a posted
            // one would have to be allocated.
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(row->findChild<Pressable*>(), &space);
          };
          if (auto* base = screen->findChild<ChoiceRow*>()) press(base);
          if (auto* addon = screen->findChild<CheckRow*>()) press(addon);
          screen->findChild<QLineEdit*>(QStringLiteral("activate-label"))
              ->setText(QStringLiteral("Living room"));
          // Comes last, once the code, base, add-on and label are in. Its outcome is not awaited
          // here: the picture shows whatever the page has reached when the final timer fires.
          screen->submit();
        }
      }
      if (parser.isSet(frozen)) root.serviceMode()->setFrozen(true);
      if (parser.isSet(device)) {
        QString deviceId = parser.value(device);
        if (deviceId == QLatin1String("first")) {
          // Named variables for the same reason as the login request above: no temporaries inside
          // the co_await expression.
          const QString firstPage;
          const QList<varnet::activation::v1::DeviceStatus> anyStatus;
          const auto listed = co_await backend.activation()->listDevices(firstPage, anyStatus);
          // With no devices listed the id stays the literal "first", and the page is opened for
          // that.
          if (!listed.devices().empty()) deviceId = QString::fromStdString(listed.devices(0).id());
        }
        DeviceDetailScreen::open(root.context(), deviceId, QStringLiteral("Devices"));
      }
    }
    // Delays count from here, after all the awaiting above, and are staggered: most steps act at
    // 200 ms, hints and the "Open Device" text at 300, the reason dialog at 350, the picture at
    // 400 or 900. A new step has to fit before the picture. Passing the root as context drops a
    // timer if the root is destroyed first.
    QTimer::singleShot(200, &root, [&] {
      if (auto* field = root.findChild<QLineEdit*>(QStringLiteral("devices-search"));
          field && parser.isSet(search))
        field->insert(parser.value(search));
    });
    if (parser.isSet(tab)) {
      if (auto* console = root.findChild<OwnerConsoleScreen*>()) console->choose(parser.value(tab).toInt());
      // Nested under --tab, so --verify alone does nothing. The tab is chosen before the chain tab
      // is looked up, and the expected hash is typed before verify() runs.
      if (parser.isSet(verify)) {
        if (auto* chain = root.findChild<ChainTab*>()) {
          if (auto* field = chain->findChild<QLineEdit*>(QStringLiteral("chain-expected")))
            field->insert(parser.value(expected));
          chain->verify();
        }
      }
    }
    if (parser.isSet(filterLast)) {
      QTimer::singleShot(200, &root, [&] {
        if (auto* filter = root.findChild<QWidget*>(QStringLiteral("devices-filter"))) {
          QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
          // sendEvent() does not follow focus proxies as real key presses do, so the key is sent
          // straight to the widget that holds the focus for the filter.
          QCoreApplication::sendEvent(filter->focusProxy(), &end);
        }
      });
    }
    if (parser.isSet(openJournal)) {
      QTimer::singleShot(200, &root, [&] {
        if (auto* tile = root.findChild<JournalTile*>()) tile->setExpanded(true);
        if (auto* row = root.findChild<Disclosure*>(QStringLiteral("journal-entry"))) row->setOpen(true);
      });
    }
    if (parser.isSet(showDecided)) {
      QTimer::singleShot(200, &root, [&] {
        if (auto* toggle = root.findChild<PillToggle*>(QStringLiteral("proposals-show-decided")))
          toggle->click();
      });
    }
    if (parser.isSet(approveFirst)) {
      QTimer::singleShot(200, &root, [&] {
        for (auto* button : root.findChildren<ButtonBase*>()) {
          // Approve buttons share this prefix, each with its own ending, so they are matched by
          // how the name starts; the break below limits the click to the first one found.
          if (!button->objectName().startsWith(QLatin1String("proposal-approve-"))) continue;
          button->click();
          break;
        }
      });
      // The second half of --approve-first, 150 ms after the click. The dialog is a window of its
      // own, so it is sought among the top-level widgets by its field and button, and passed over
      // while hidden.
      QTimer::singleShot(350, &root, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          auto* field = top->findChild<QPlainTextEdit*>(QStringLiteral("reason-field"));
          auto* confirm = top->findChild<QAbstractButton*>(QStringLiteral("reason-confirm"));
          if (!field || !confirm || !top->isVisible()) continue;
          field->setPlainText(QStringLiteral("customer confirmed by phone"));
          confirm->click();
        }
      });
    }
    if (parser.isSet(hint)) {
      QTimer::singleShot(300, &root, [&] {
        // Several controls may carry the same key; each visible one that has a hint shows it.
        for (QWidget* control : root.findChildren<QWidget*>(parser.value(hint)))
          if (control->isVisible() && Hint::of(control)) Hint::of(control)->showTip();
      });
    }
    if (parser.isSet(openDevice)) {
      QTimer::singleShot(200, &root, [&] {
        if (auto* item = root.findChild<QAction*>(QStringLiteral("menu-open-device"))) item->trigger();
      });
      // A timer of its own rather than code after trigger(): if the dialog runs a nested event
      // loop, trigger() returns only once it is closed, whereas a timer still fires inside that
      // loop.
      QTimer::singleShot(300, &root, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          auto* field = top->findChild<QLineEdit*>(QStringLiteral("open-device-id"));
          if (!field || !top->isVisible()) continue;
          field->setText(parser.value(openDevice));
          QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
          QCoreApplication::sendEvent(field, &enter);
        }
      });
    }
    // The toast host sits inside the root, around its pages.
    if (parser.isSet(toast)) showToast(root.context().pages, parser.value(toast));
    // Approving and hints get the longer wait: the reason is confirmed at 350 ms, which leaves 550
    // ms for the result to appear. The other steps are done by 300 ms.
    QTimer::singleShot(parser.isSet(approveFirst) || parser.isSet(hint) ? 900 : 400, &root, [&] {
      // Dialogs and hints are windows of their own: drawn over the root where they stand.
      QPixmap shot = root.grab();
      QPainter painter(&shot);
      for (QWidget* top : QApplication::topLevelWidgets()) {
        // Other kinds of top-level window, such as menus, are left out of the picture.
        if (top == &root || !top->isVisible() ||
            !(qobject_cast<QDialog*>(top) || top->windowType() == Qt::ToolTip))
          continue;
        // Screen positions become positions in the picture: with the root at (100, 80), a dialog
        // at (400, 300) is drawn at (300, 220). Both geometries leave out the window frame, as
        // grab() does. Whatever reaches past the root's edges is cut off.
        painter.drawPixmap(top->geometry().topLeft() - root.geometry().topLeft(), top->grab());
      }
      // The painter has to let go of the pixmap before it is saved.
      painter.end();
      shot.save(parser.value(out));
      if (parser.isSet(overflow)) printOverflow(root);
      // Ends the exec() below. It works because it is called from a timer: exit() has no effect
      // before the event loop is running.
      QCoreApplication::exit(0);
    });
  };
  // The coroutine starts at once and runs to its first suspension, or, without --user, right
  // through to its end; either way the timers fire only under exec(). The returned task can be
  // dropped, as QCoro lets the coroutine run on without it.
  signInAndShoot();
  return QApplication::exec();
}
