// Every dialog the console opens, over a window as narrow as the console allows and over a wide
// one: the dialog lies within the window, and each of its buttons shows whole and is reached by
// Tab.
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "core/api_exception.h"
#include "core/session.h"
#include "support/scripted_backend.h"
#include "ui/controls/button_base.h"
#include "ui/screens/common/dialog_wait.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/device/dialogs/device_dialogs.h"
#include "ui/screens/device/dialogs/open_device_dialog.h"
#include "ui/screens/owner/pdf_export.h"
#include "ui/shell/desktop_menu.h"

namespace pb = varnet::activation::v1;

namespace {

// The long label gives the stale-version dialog a name that needs room, and version 42 is one past
// the 41 named in that case's refusal.
pb::Device currentRecord() {
  pb::Device device;
  device.set_id("dev_4t4e9k2m8q");
  device.set_label("Kitchen TV in the guest flat on the second floor");
  device.set_account_id("acc_7h2k9d");
  device.set_base_package("basic");
  device.add_addons("sports");
  device.add_addons("movies");
  device.set_version(42);
  device.set_status(pb::DEVICE_STATUS_ACTIVE);
  return device;
}

// Must hold "basic" as a base and "sports" as an addon, since the package case opens with those
// two already chosen.
QList<pb::Package> catalogue() {
  QList<pb::Package> packages;
  // Only the first entry names std::tuple. The element type is deduced from it, and the bare
  // braces after it convert to that same tuple of three character pointers.
  for (const auto& [id, label, kind] : {std::tuple{"basic", "Basic with the regional channels", "base"},
                                        {"gold", "Gold", "base"},
                                        {"sports", "Sports and live events from every league", "addon"},
                                        {"movies", "Movies", "addon"}}) {
    pb::Package package;
    package.set_id(id);
    package.set_label(label);
    package.set_kind(kind);
    packages.append(package);
  }
  return packages;
}

// Opens one dialog over where the way its screen does; the coroutine keeps running until the
// dialog closes.
using Opener = std::function<void(QWidget* where, const AppContext& context)>;

// Drops the task's result: the generic callback accepts no argument or one, so the same helper
// serves tasks that yield nothing and tasks that yield an answer. The connection is bound to
// where, so the callback is not called once that widget is gone.
template <typename T>
void run(QCoro::Task<T> task, QWidget* where) {
  QCoro::connect(std::move(task), where, [](auto&&...) {});
}

// Takes the context by value because the coroutine outlives the call that started it, and the
// caller's AppContext is a temporary.
QCoro::Task<> openDevice(AppContext context, QWidget* where) {
  auto* dialog = new OpenDeviceDialog(context, where->window());
  // The dialog may be destroyed while the coroutine waits. The guarded pointer then reads null and
  // the deletion below is skipped.
  QPointer<OpenDeviceDialog> guard(dialog);
  co_await openDialog(dialog, where);
  if (guard) guard->deleteLater();
}

// Returns the first visible dialog among all top-level widgets, whatever its name, so a test
// should have only one open at a time. Null means none is up yet, which is why callers poll it.
QDialog* shownDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// Searches the whole widget tree but keeps only push buttons and ButtonBase controls. isVisibleTo
// leaves out buttons hidden inside the dialog without depending on whether the dialog itself is on
// screen.
QList<QAbstractButton*> buttonsOf(QDialog* dialog) {
  QList<QAbstractButton*> buttons;
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if ((qobject_cast<QPushButton*>(button) || qobject_cast<ButtonBase*>(button)) &&
        button->isVisibleTo(dialog))
      buttons.append(button);
  return buttons;
}

}  // namespace

// Lets QTest store an Opener in a data column. The macro has to stand at global scope, outside the
// namespace above.
Q_DECLARE_METATYPE(Opener)

class DialogFitTest final : public QObject {
  Q_OBJECT

 private slots:
  // Eight dialogs at two widths give sixteen rows, tagged like "package, narrow window".
  void dialogsFitTheWindowAndKeepTheirButtons_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<int>("windowWidth");
    const QList<std::pair<const char*, Opener>> dialogs{
        {"package",
         [](QWidget* where, const AppContext&) {
           run(choosePackage(where, catalogue(), QStringLiteral("basic"), {QStringLiteral("sports")}), where);
         }},
        {"replace", [](QWidget* where, const AppContext&) { run(chooseReplacement(where), where); }},
        {"revoke", [](QWidget* where, const AppContext&) { run(chooseRevocation(where), where); }},
        {"reason",
         [](QWidget* where, const AppContext&) {
           run(askReason(where, QStringLiteral("Suspend"),
                         QStringLiteral("Suspend the device until further notice")),
               where);
         }},
        {"stale version",
         [](QWidget* where, const AppContext& context) {
           // The attached record is what brings up the dialog. Without it this refusal would end
           // as a toast, and the test would wait in vain for a dialog.
           run(presentError(where, context,
                            std::make_exception_ptr(ApiException(
                                ApiException::kAborted,
                                QStringLiteral("version 41 is stale: the record changed since it was read"),
                                pb::ERROR_REASON_STALE_VERSION, 0, currentRecord()))),
               where);
         }},
        {"open device",
         [](QWidget* where, const AppContext& context) { run(openDevice(context, where), where); }},
        {"pdf export",
         [](QWidget* where, const AppContext&) {
           (new PdfExport(where))->start(QStringLiteral("<p>digest</p>"), QStringLiteral("digest.pdf"));
         }},
        {"about",
         [](QWidget* where, const AppContext& context) {
           // The action is found by object name and triggered directly, so the menu never has to
           // be opened.
           auto* menu = new DesktopMenu(context, {}, where->window());
           menu->findChild<QAction*>(QStringLiteral("menu-about"))->trigger();
         }},
    };
    for (const auto& [name, open] : dialogs) {
      QTest::addRow("%s, narrow window", name) << open << 400;
      QTest::addRow("%s, wide window", name) << open << 1280;
    }
  }
  void dialogsFitTheWindowAndKeepTheirButtons() {
    QFETCH(Opener, open);
    QFETCH(int, windowWidth);
    // Locals are destroyed in reverse order, so the window goes before the session and backend
    // that the context points to.
    ScriptedBackend backend;
    Session session;
    QWidget window;
    auto* screen = new QWidget(&window);
    window.resize(windowWidth, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    open(screen, AppContext{.session = &session, .backend = &backend});
    QDialog* dialog = nullptr;
    // The dialog may come up only after some turns of the event loop, so the lookup is repeated
    // until it returns one. The inner parentheses keep the assignment a single macro argument.
    QTRY_VERIFY((dialog = shownDialog()));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Lets pending layout and resize events finish before anything is measured.
    QApplication::processEvents();

    // Both rectangles include the window decorations and are in screen coordinates, so they can be
    // compared directly.
    const QRect frame = dialog->frameGeometry();
    const QRect room = window.frameGeometry();
    QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("dialog %1,%2 %3x%4 over a window %5x%6")
                                                  .arg(frame.left())
                                                  .arg(frame.top())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(room.width())
                                                  .arg(room.height())));

    // The content wraps to the dialog's width rather than running under its edge.
    if (auto* content = dialog->findChild<QScrollArea*>(QStringLiteral("dialog-content")))
      QVERIFY2(
          content->widget()->width() <= content->viewport()->width(),
          qPrintable(
              QStringLiteral("%1 in %2").arg(content->widget()->width()).arg(content->viewport()->width())));

    const QList<QAbstractButton*> buttons = buttonsOf(dialog);
    QVERIFY(!buttons.isEmpty());
    for (QAbstractButton* button : buttons) {
      // A button may sit several containers deep, so its corner is mapped into the dialog's own
      // coordinates before the containment check.
      const QRect place(button->mapTo(dialog, QPoint(0, 0)), button->size());
      QVERIFY2(dialog->rect().contains(place), qPrintable(button->objectName() + button->text()));
      // Lying inside the dialog is not enough: a button squeezed below its minimum hint would cut
      // its text.
      QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->objectName()));
    }

    // Tab goes round the dialog and passes every button that can be pressed on its way.
    QList<QAbstractButton*> pressable;
    for (QAbstractButton* button : buttons)
      if (button->isEnabled()) pressable.append(button);
    QVERIFY(!pressable.isEmpty());
    QSet<QWidget*> reached;
    // Stops as soon as every pressable button has had focus. The cap of 60 steps ends the walk if
    // one is never reached, and the loop after it then names that button.
    for (int i = 0; i < 60 && reached.size() < pressable.size(); ++i) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      // Focus that leaves the dialog fails here, at the step where it happened.
      QVERIFY(focus->window() == dialog);
      // Focus is recorded before Tab is sent, so the button focused at the start counts too.
      if (auto* button = qobject_cast<QAbstractButton*>(focus); button && pressable.contains(button))
        reached.insert(button);
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (QAbstractButton* button : pressable)
      QVERIFY2(reached.contains(button), qPrintable(button->objectName() + button->text()));

    // Saves a picture of each row, named after its tag, only when the variable names a directory.
    if (const QByteArray dir = qgetenv("DIALOG_SHOTS"); !dir.isEmpty())
      dialog->grab().save(
          QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), QTest::currentDataTag()));
    dialog->reject();
  }

  // A window narrowed while a dialog is open narrows the dialog with it, centred over it.
  void dialogNarrowsWithItsWindow() {
    QWidget window;
    auto* screen = new QWidget(&window);
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    run(askReason(screen, QStringLiteral("Suspend"), QStringLiteral("Suspend device")), screen);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shownDialog()));
    // At 440 wide the dialog cannot fit the 400 the window is about to shrink to, so the checks
    // below pass only if it really narrows.
    QCOMPARE(dialog->width(), 440);
    window.resize(400, 600);
    // The dialog may follow the resize through later events, so its place is polled.
    QTRY_VERIFY(window.frameGeometry().contains(dialog->frameGeometry()));
    QVERIFY(dialog->width() < 400);
    dialog->reject();
  }
};

QTEST_MAIN(DialogFitTest)
#include "dialog_fit_test.moc"
