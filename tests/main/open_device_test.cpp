// "Open Device…" in the "Go" menu, driven as a person does: Ctrl+L on the window, an id typed or
// pasted into the dialog, Return.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QTest>

#include "api/activation_api.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "main/app_accessibility.h"
#include "main/demo_console.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/styled_label.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/device/dialogs/open_device_dialog.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/shell/shell.h"

// Runs the device-opening dialog against a complete demo console, with a new console for each test
// and each data row. The window tests sign in first, take an id from the console's own backend,
// send it through the dialog and then read the result off the page stack. The id parsing is
// checked separately, through a direct call that needs no dialog. Dialog, lookup and page all
// finish in later turns of the event loop, so the steps wait for a visible state before the next
// key goes out.
class OpenDeviceTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoConsole> m_console;

  // Only the password and the code are typed. Return in the code field submits the form, and the
  // sign-in counts as done when the window's home widget has become a Shell.
  void signIn() {
    auto* totp = m_console->app.findChild<QLineEdit*>(QStringLiteral("signin-totp"));
    QTest::keyClicks(m_console->app.findChild<QLineEdit*>(QStringLiteral("signin-password")),
                     QStringLiteral("demo"));
    QTest::keyClicks(totp, QStringLiteral("123456"));
    QTest::keyClick(totp, Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<Shell*>(m_console->app.home()));
  }

  // Returns null when no dialog shows before the wait runs out, so callers check the result before
  // using it.
  OpenDeviceDialog* pressCtrlL() {
    QTest::keyClick(&m_console->app, Qt::Key_L, Qt::ControlModifier);
    OpenDeviceDialog* dialog = nullptr;
    // The dialog is looked for among the top-level widgets. The pointer is cleared on each poll,
    // so a dialog seen earlier but gone since is not returned.
    const auto shown = [&dialog] {
      dialog = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<OpenDeviceDialog*>(top); d && d->isVisible()) dialog = d;
      return dialog != nullptr;
    };
    if (!QTest::qWaitFor(shown)) return nullptr;
    return dialog;
  }

  // A device past the first page of the list, so not among the loaded rows.
  QString unlistedDeviceId() {
    const QList<varnet::activation::v1::DeviceStatus> any;
    // waitFor spins an event loop until the task ends, which lets this helper return a plain
    // value. The first page is fetched for its token, and the second call passes the same empty
    // status list with it.
    const auto first = QCoro::waitFor(m_console->backend.activation()->listDevices(QString(), any));
    const auto second = QCoro::waitFor(
        m_console->backend.activation()->listDevices(QString::fromStdString(first.next_page_token()), any));
    // An empty id means that there is no second page to take a device from.
    if (second.devices().empty()) return {};
    return QString::fromStdString(second.devices(second.devices_size() - 1).id());
  }

 private slots:
  void initTestCase() { installAppAccessibility(); }

  void init() {
    m_console = std::make_unique<DemoConsole>();
    // Keyboard focus and window shortcuts depend on the window being active, so no test starts
    // before it is.
    QVERIFY(QTest::qWaitForWindowActive(&m_console->app));
  }

  void cleanup() { m_console.reset(); }

  void idFromTypedOrPastedText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("id");
    QTest::newRow("bare") << "dev_4t4e9k"
                          << "dev_4t4e9k";
    QTest::newRow("spaces and a line end") << "  dev_4t4e9k \n"
                                           << "dev_4t4e9k";
    QTest::newRow("a pasted row") << "Den TV, dev_4t4e9k, active, SYNCED, local"
                                  << "dev_4t4e9k";
    QTest::newRow("quoted") << "device \"dev_4t4e9k\" (Den TV)"
                            << "dev_4t4e9k";
    // No dev_ word here: the expected id is the whole text with its outer spaces trimmed.
    QTest::newRow("another kind of id") << "  AUR-0001  "
                                        << "AUR-0001";
    QTest::newRow("only spaces") << "   "
                                 << "";
  }
  void idFromTypedOrPastedText() {
    QFETCH(QString, typed);
    QFETCH(QString, id);
    QCOMPARE(OpenDeviceDialog::idFrom(typed), id);
  }

  void unknownIdKeepsTheDialogOpenThenAPastedLineOpensTheDevice() {
    signIn();
    // Pairings shows: no list of devices is loaded at all.
    QCOMPARE(qobject_cast<Shell*>(m_console->app.home())->currentKey(), QStringLiteral("pairings"));
    const QString id = unlistedDeviceId();
    QVERIFY(!id.isEmpty());

    OpenDeviceDialog* dialog = pressCtrlL();
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("open-device-id"));
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("dev_nosuchdevice"));
    QTest::keyClick(field, Qt::Key_Return);
    auto* error = dialog->findChild<StyledLabel*>(QStringLiteral("open-device-error"));
    // The refusal arrives after Return has been handled, hence the retry. The dialog must then
    // still be open, with no page pushed.
    QTRY_VERIFY(error->isVisible());
    QVERIFY2(error->text().contains(QLatin1String("not found"), Qt::CaseInsensitive),
             qPrintable(error->text()));
    QVERIFY(dialog->isVisible());
    QVERIFY(!m_console->app.context().pages->top());

    // Selecting everything makes the paste replace the refused id instead of adding to it.
    field->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("  Den TV, ") + id + QStringLiteral(", active\n"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // Checked without a wait: the edit itself has to hide the old error, before anything is sent
    // again.
    QVERIFY(!error->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(m_console->app.context().pages->top());
    auto* screen = m_console->app.context().pages->top()->findChild<DeviceDetailScreen*>();
    QVERIFY(screen);
    // The page is pushed before its device has loaded, so device() is waited for separately.
    QTRY_VERIFY(screen->device());
    QCOMPARE(QString::fromStdString(screen->device()->id()), id);
    QCOMPARE(
        m_console->app.context().pages->top()->findChild<QWidget*>(QStringLiteral("back"))->accessibleName(),
        QStringLiteral("Back to Pairings"));
  }

  void opensOverAPushedPage() {
    signIn();
    const QString id = unlistedDeviceId();
    // Round 0 opens the device over the shell, giving depth 1. Round 1 presses the shortcut with
    // that page on top and expects depth 2, so the same id opened again still adds a page.
    for (int i = 0; i < 2; ++i) {
      // The offscreen platform gives the window back no activation when a dialog closes.
      m_console->app.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&m_console->app));
      OpenDeviceDialog* dialog = pressCtrlL();
      QVERIFY2(dialog, qPrintable(QString::number(i)));
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("open-device-id"));
      QTest::keyClicks(field, id);
      QTest::keyClick(field, Qt::Key_Return);
      QTRY_COMPARE(m_console->app.context().pages->depth(), i + 1);
    }
  }
};

QTEST_MAIN(OpenDeviceTest)
#include "open_device_test.moc"
