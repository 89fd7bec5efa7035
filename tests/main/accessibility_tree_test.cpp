// Walks the accessibility tree as an assistive technology reads it, from the window down, on every
// screen a person reaches: each destination of each demo user, a device page, the device page's
// dialogs and each tab of the owner's console. A focusable control on show must have a name, a
// role of its own kind (not Client, which AT-SPI reads as "filler", Pane, Grouping or NoRole) and, when it
// can be pressed, an action; nothing beneath a hidden widget may report itself as showing.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "core/roles.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "fake/fake_store.h"
#include "main/app_accessibility.h"
#include "main/demo_console.h"
#include "ui/controls/pushed_page.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/screens/owner/owner_console_screen.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_destination.h"

namespace {

// Client is what a plain QWidget reports when nothing gives it a better role, so it is the usual
// sign of a custom control left undescribed.
bool isGeneric(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::NoRole:
      return true;
    default:
      return false;
  }
}

// What a person can press: controls of a pressable kind, and widgets made to be pressed.
bool isPressable(QAccessibleInterface* node) {
  switch (node->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
      return true;
    default:
      break;
  }
  // Nodes such as the rows of an item view may have no QObject, so null is an ordinary answer
  // here. inherits compares class names through the meta-object, which spares including the header
  // of Pressable.
  QObject* object = node->object();
  return object && (object->inherits("Pressable") || qobject_cast<QAbstractButton*>(object));
}

// A missing action interface and an empty list of actions count the same: there is nothing to
// trigger.
bool hasAction(QAccessibleInterface* node) {
  QAccessibleActionInterface* actions = node->actionInterface();
  return actions && !actions->actionNames().isEmpty();
}

// Gives role in hex, name, class and object name, so a fault can be traced to its widget. A
// QPushButton named "Save" with object name "save" reads "2b Save <QPushButton save>".
QString describe(QAccessibleInterface* node) {
  QString what = QString::number(int(node->role()), 16) + QLatin1Char(' ') + node->text(QAccessible::Name);
  if (QObject* object = node->object())
    what += QLatin1String(" <") + QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') +
            object->objectName() + QLatin1Char('>');
  return what;
}

// Visits a node before its children and appends each fault to the shared list instead of stopping,
// so one run reports all it finds. underHidden, once true, stays true for the whole subtree.
void walk(QAccessibleInterface* node, const QString& path, bool underHidden, QStringList& faults, int depth) {
  // The depth limit ends the walk even if a node were to list one of its ancestors as a child.
  if (!node || !node->isValid() || depth > 80) return;
  const QAccessible::State state = node->state();
  const QString here = path + QLatin1String(" / ") + describe(node);
  if (underHidden && !state.invisible) faults << QStringLiteral("showing beneath a hidden widget: ") + here;
  const bool hidden = underHidden || state.invisible;
  // Hidden, disabled and unfocusable nodes are exempt from these checks, but their children are
  // still visited.
  if (!hidden && state.focusable && !state.disabled) {
    if (node->text(QAccessible::Name).trimmed().isEmpty()) faults << QStringLiteral("no name: ") + here;
    if (isGeneric(node->role())) faults << QStringLiteral("generic role: ") + here;
    if (isPressable(node) && !hasAction(node)) faults << QStringLiteral("no action: ") + here;
  }
  const int count = node->childCount();
  // The path grows only through the top three levels, which keeps messages short. A fault at depth
  // 5 is reported as the nodes at depths 0, 1 and 2 followed by the faulty node itself.
  for (int i = 0; i < count; ++i) walk(node->child(i), depth < 3 ? here : path, hidden, faults, depth + 1);
}

// The window is the root, with no hidden ancestor. An empty list is what the tests require.
QStringList faultsOf(QWidget* window) {
  QStringList faults;
  walk(QAccessible::queryAccessibleInterface(window), QString(), false, faults, 0);
  return faults;
}

struct User {
  QString name;
  bool owner = false;
};

// Builds a backend just to read its users. The data functions need this because they run before
// init, when there is no console to ask. Names and flags are copied out, since the store goes away
// with the backend.
QList<User> demoUsers() {
  Session session;
  FakeBackend backend(FakeBackend::Options{.session = &session});
  QList<User> users;
  for (const FakeUser& user : backend.store()->users())
    users.append(User{.name = user.name, .owner = Roles::isOwner(user.role)});
  return users;
}

// A dialog is a top-level widget of its own, so it is sought here and not beneath the main window.
// Null while none is visible lets the caller poll.
QWidget* shownDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(top) && top->isVisible()) return top;
  return nullptr;
}

}  // namespace

// Every test gets a new console showing the sign-in form, so those about later screens begin with
// signIn. Most then navigate, wait for the content and hand the window to faultsOf.
class AccessibilityTreeTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoConsole> m_console;

  // Signs in through the form as a person would: fields typed, Return in the last one.
  void signIn(const QString& user) {
    auto* name = m_console->app.findChild<QLineEdit*>(QStringLiteral("signin-user"));
    QVERIFY(name);
    // Typing then replaces any name already in the field instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, user);
    QTest::keyClicks(m_console->app.findChild<QLineEdit*>(QStringLiteral("signin-password")),
                     QStringLiteral("demo"));
    auto* totp = m_console->app.findChild<QLineEdit*>(QStringLiteral("signin-totp"));
    QTest::keyClicks(totp, QStringLiteral("123456"));
    QTest::keyClick(totp, Qt::Key_Return);
    // The cast yields null until home is a Shell, so this waits for the sign-in to finish; callers
    // can navigate straight afterwards.
    QTRY_VERIFY(qobject_cast<Shell*>(m_console->app.home()));
  }

  // Opens the first active device of the list from the list, as Return on its row does.
  void openFirstDevice() {
    // Needs a signed-in console, as navigation belongs to the shell that follows the form.
    m_console->app.context().navigation->select(QStringLiteral("devices"));
    QAbstractItemView* list = nullptr;
    // The assignment is evaluated again on each poll until the list exists; the inner parentheses
    // keep it a single deliberate expression.
    QTRY_VERIFY((list = m_console->app.findChild<QAbstractItemView*>(QStringLiteral("devices-list"))));
    auto* model = qobject_cast<DeviceListModel*>(list->model());
    // The view appears before its data, so the rows are awaited separately.
    QTRY_VERIFY(model->deviceCount() > 0);
    int row = 0;
    // The bound is tested first, so deviceAt is never asked for a row past the end. With no active
    // device row stops at shownCount and the check below fails.
    while (row < model->shownCount() &&
           model->deviceAt(row)->status() != varnet::activation::v1::DEVICE_STATUS_ACTIVE)
      ++row;
    QVERIFY(row < model->shownCount());
    list->setFocus();
    // Return acts on the current row, so the row has to be made current before the key is sent.
    list->setCurrentIndex(model->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(m_console->app.context().pages->top());
    // The page can exist before its device has loaded. The left side guards the right one from a
    // null screen.
    QTRY_VERIFY(m_console->app.findChild<DeviceDetailScreen*>() &&
                m_console->app.findChild<DeviceDetailScreen*>()->device());
  }

 private slots:
  // Runs once, before the first console is built, so its effect is in place for every tree walked.
  void initTestCase() { installAppAccessibility(); }

  void init() {
    m_console = std::make_unique<DemoConsole>();
    // The walk skips the control checks on invisible nodes, so the window has to be on show before
    // anything is judged.
    QVERIFY(QTest::qWaitForWindowExposed(&m_console->app));
  }

  // Takes the window down with its pages, so the next test's searches cannot meet widgets of this
  // one.
  void cleanup() { m_console.reset(); }

  // No sign-in here: the form itself is the screen being walked.
  void signInScreen() {
    const QStringList faults = faultsOf(&m_console->app);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // Tab from the first field visits the form's fields and its button, not the demo's texts.
  void signInTabStopsAreTheFormAndItsButton() {
    auto* first = m_console->app.findChild<QLineEdit*>(QStringLiteral("signin-operator"));
    first->setFocus(Qt::TabFocusReason);
    QStringList stops;
    // Five presses for four expected stops: the fifth shows where focus goes after the button.
    for (int i = 0; i < 5; ++i) {
      // The key goes to whichever widget has focus now, since each press moves it on.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      stops << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(stops.mid(0, 4),
             (QStringList{"signin-user", "signin-password", "signin-totp", "signin-submit"}));
    // The stop after the button may be anything except one of the demo's texts, so only the prefix
    // is ruled out.
    QVERIFY2(!stops.at(4).startsWith(QLatin1String("fake-identities")), qPrintable(stops.at(4)));
    // The demo's texts stay selectable with the mouse but are no focus stop of any kind.
    const auto labels =
        m_console->app.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^fake-identities-")));
    // Fixing the number also proves the pattern matched; with no labels the loop would check
    // nothing.
    QCOMPARE(labels.size(), 5);
    for (QLabel* label : labels) {
      QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
      QVERIFY2(!QAccessible::queryAccessibleInterface(label)->state().focusable,
               qPrintable(label->objectName()));
    }
  }

  // The status filter and the owner's tabs read as tab lists of their choices, the chosen one
  // selected.
  void segmentsReadAsTabsByName_data() {
    // count is the number of choices each control must expose, and it also gives the index of the
    // last one: 5 for the filter and 6 for the owner's tabs.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<int>("count");
    QTest::newRow("status filter") << "anvik"
                                   << "devices"
                                   << "devices-filter" << 6;
    QTest::newRow("owner's tabs") << "cadmo"
                                  << "owner"
                                  << "owner-tabs" << 7;
  }
  void segmentsReadAsTabsByName() {
    QFETCH(QString, user);
    QFETCH(QString, key);
    QFETCH(QString, segments);
    QFETCH(int, count);
    signIn(user);
    m_console->app.context().navigation->select(key);
    QWidget* control = nullptr;
    QTRY_VERIFY((control = m_console->app.findChild<QWidget*>(segments)));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(control);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    // Compared before the loop, which indexes the children up to count.
    QCOMPARE(list->childCount(), count);
    int selected = 0;
    for (int i = 0; i < count; ++i) {
      QVERIFY(!list->child(i)->text(QAccessible::Name).isEmpty());
      if (list->child(i)->state().selected) ++selected;
    }
    // Exactly one: none would leave the choice unspoken, and two would contradict the screen.
    QCOMPARE(selected, 1);
    // Pressing the last tab by its action chooses it on screen.
    list->child(count - 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect a little later, so the new state is polled. The first tab must
    // then be unselected, which shows that pressing the last one did not simply add to the
    // selection.
    QTRY_VERIFY(list->child(count - 1)->state().selected);
    QVERIFY(!list->child(0)->state().selected);
  }

  // A row reads as a sighted user sees it, opens by its press action, and hides with its list.
  void devicesRowsReadAtAGlanceAndOpenByPress() {
    signIn(QStringLiteral("anvik"));
    m_console->app.context().navigation->select(QStringLiteral("devices"));
    QAbstractItemView* view = nullptr;
    QTRY_VERIFY((view = m_console->app.findChild<QAbstractItemView*>(QStringLiteral("devices-list"))));
    auto* model = qobject_cast<DeviceListModel*>(view->model());
    QTRY_VERIFY(model->shownCount() > 0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(list->role(), QAccessible::List);
    // This same interface is asked again after the page opens, to see its state follow the view.
    QAccessibleInterface* row = list->child(0);
    QCOMPARE(row->role(), QAccessible::ListItem);
    const auto* device = model->deviceAt(0);
    const QString name = row->text(QAccessible::Name);
    // The expected start is built from the model's own device: label "Front desk" with id "d1"
    // must read "Front desk, d1, " before anything else.
    QVERIFY2(name.startsWith(QString::fromStdString(device->label()) + QStringLiteral(", ") +
                             QString::fromStdString(device->id()) + QStringLiteral(", ")),
             qPrintable(name));
    // One of the four sync words is enough, since the test does not settle which state the first
    // device has.
    QVERIFY2(name.contains(QLatin1String("SYNCED")) || name.contains(QLatin1String("PENDING")) ||
                 name.contains(QLatin1String("FAILED")) || name.contains(QLatin1String("UNSPECIFIED")),
             qPrintable(name));
    QVERIFY(row->text(QAccessible::Description).contains(QLatin1String("account ")));
    QVERIFY(!row->state().invisible);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(m_console->app.context().pages->top());
    // The row takes its visibility from the view, so the view has to be gone from show before the
    // row is asked.
    QTRY_VERIFY(!view->isVisible());
    QVERIFY(row->state().invisible);
  }

  // Makes one row for each user and each destination that user can reach, named like "anvik
  // devices" so a failure says who and where.
  void everyDestination_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("key");
    for (const User& user : demoUsers()) {
      for (const ShellDestination& destination : allDestinations()) {
        // Destinations for owners only are left out for other users, who have no such screen to
        // open.
        if (destination.ownerOnly && !user.owner) continue;
        QTest::addRow("%s %s", qPrintable(user.name), qPrintable(destination.key))
            << user.name << destination.key;
      }
    }
  }
  void everyDestination() {
    QFETCH(QString, user);
    QFETCH(QString, key);
    signIn(user);
    m_console->app.context().navigation->select(key);
    auto* shell = qobject_cast<Shell*>(m_console->app.home());
    // Selecting is not taken as arrival: the shell must report the key before the walk, or the
    // previous screen could be judged.
    QTRY_COMPARE(shell->currentKey(), key);
    // Answers of the demo backend land within a few turns of the event loop.
    QTest::qWait(30);
    const QStringList faults = faultsOf(&m_console->app);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // The device page lies over the devices list, so this walk also checks that the covered list no
  // longer reports itself as showing.
  void devicePage() {
    signIn(QStringLiteral("anvik"));
    openFirstDevice();
    QTest::qWait(30);
    const QStringList faults = faultsOf(&m_console->app);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  void devicePageDialogs_data() {
    QTest::addColumn<QString>("action");
    // Each string serves twice, as the row's name and as the object name by which the test finds
    // the button.
    for (const char* action :
         {"action-changePackage", "action-suspend", "action-replace", "action-revoke", "action-remove"})
      QTest::newRow(action) << QString::fromLatin1(action);
  }
  void devicePageDialogs() {
    QFETCH(QString, action);
    signIn(QStringLiteral("anvik"));
    openFirstDevice();
    auto* button = m_console->app.findChild<QAbstractButton*>(action);
    QVERIFY(button);
    // The button may be disabled at first, and clicking a disabled button does nothing, so its
    // enabling is awaited.
    QTRY_VERIFY(button->isEnabled());
    // The test relies on click() returning while the dialog is open; a dialog running its own
    // blocking loop would hold the test here.
    button->click();
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shownDialog()));
    const QStringList faults = faultsOf(dialog);
    // Closed before the verdict, because a failing QVERIFY2 returns at once and would leave the
    // dialog open. The cast holds since shownDialog returns nothing but dialogs.
    static_cast<QDialog*>(dialog)->reject();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  void ownerTabs_data() {
    QTest::addColumn<int>("tab");
    // Tabs 0 to 6, matching the seven that the owner's tab list is expected to have.
    for (int i = 0; i < 7; ++i) QTest::addRow("tab %d", i) << i;
  }
  void ownerTabs() {
    QFETCH(int, tab);
    QString owner;
    for (const User& user : demoUsers())
      if (user.owner && owner.isEmpty()) owner = user.name;
    // The first owner among the demo users is taken, so the test does not depend on a particular
    // name.
    signIn(owner);
    m_console->app.context().navigation->select(QStringLiteral("owner"));
    OwnerConsoleScreen* console = nullptr;
    QTRY_VERIFY((console = m_console->app.findChild<OwnerConsoleScreen*>()));
    console->choose(tab);
    // Gives the chosen tab's answers time to arrive, so the walk sees its filled content.
    QTest::qWait(30);
    const QStringList faults = faultsOf(&m_console->app);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(AccessibilityTreeTest)
#include "accessibility_tree_test.moc"
