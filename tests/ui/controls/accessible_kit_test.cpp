// The kit's controls as assistive technology reads them: roles, names, states and actions, driven
// through QAccessible and real key presses. The headless platform carries no accessibility bridge,
// so the events that tell a screen reader what changed are not delivered here;
// scripts/a11y_tree.sh hears them through the real one.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/accessible_kit.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/disclosure.h"
#include "ui/controls/pressable.h"
#include "ui/controls/segments.h"
#include "ui/controls/toast_host.h"
#include "ui/controls/tone_chip.h"

namespace {

// Qt keeps the returned interface in its own cache, tied to the object: callers must not delete
// it, nor use it after the object is gone.
QAccessibleInterface* iface(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

}  // namespace

class AccessibleKitTest final : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test function. Qt caches an object's interface at the first query,
  // so the kit has to be installed before any control is asked for one.
  void initTestCase() { installKitAccessibility(); }

  void segmentsAreATabListOfTheirLabels() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Declared apart from its construction because the callback needs the pointer, which is known
    // only once the constructor has returned. The lambda captures the variable by reference and so
    // sees the later value.
    Segments* segments = nullptr;
    segments =
        new Segments({.segments = {{1, QStringLiteral("Current")},
                                   {2, QStringLiteral("Active")},
                                   {3, QStringLiteral("Suspended")}},
                      .selected = 1,
                      .onChanged = [&segments](const QVariant& value) { segments->setSelected(value); }});
    layout->addWidget(segments);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* list = iface(segments);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), 3);
    QStringList names;
    // Walks the tree in both directions: each child must name the list as its parent, and the list
    // must find that child at the same index, as a screen reader moving up and down relies on.
    for (int i = 0; i < list->childCount(); ++i) {
      QCOMPARE(list->child(i)->role(), QAccessible::PageTab);
      QCOMPARE(list->child(i)->parent(), list);
      QCOMPARE(list->indexOfChild(list->child(i)), i);
      names << list->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(names, (QStringList{"Current", "Active", "Suspended"}));
    QVERIFY(list->child(0)->state().selected);
    QVERIFY(!list->child(1)->state().selected);
    QVERIFY(list->state().focusable);

    // The press action of a tab chooses it.
    QAccessibleActionInterface* press = list->child(2)->actionInterface();
    QVERIFY(press);
    QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    press->doAction(QAccessibleActionInterface::pressAction());
    // Children are counted from 0 while selected() gives the segment's value: child 2 is
    // "Suspended", whose value is 3.
    QCOMPARE(segments->selected(), QVariant(3));
    QVERIFY(list->child(2)->state().selected);
    QVERIFY(!list->child(0)->state().selected);

    // Arrow keys on the focused strip choose too; the chosen tab is the focused child.
    segments->setFocus();
    // Focus may arrive only after events have been processed, so this retries until it does or the
    // time runs out.
    QTRY_VERIFY(list->state().focused);
    // The key goes to whichever widget really holds the focus, which need not be the Segments
    // object. Left moves from value 3 to value 2, that is from child 2 to child 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(segments->selected(), QVariant(2));
    QCOMPARE(list->focusChild(), list->child(1));
    QVERIFY(list->child(1)->state().focused);
    // The strip that has the focus reads as the same tab list.
    QAccessibleInterface* strip = iface(QApplication::focusWidget());
    QCOMPARE(strip->role(), QAccessible::PageTabList);
    QCOMPARE(strip->childCount(), 3);
  }

  void disclosureIsAnExpandableButtonNamedByItsTitle() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The title is a widget and not a string, so the accessible name checked below has to be drawn
    // from the label's text.
    auto* row = new Disclosure({.key = QStringLiteral("row"),
                                .title = new QLabel(QStringLiteral("Suspend dev_4t4e")),
                                .subtitle = QStringLiteral("by anvik"),
                                .body = [] { return new QLabel(QStringLiteral("details")); }});
    layout->addWidget(row);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* tile = iface(row->tile());
    QCOMPARE(tile->role(), QAccessible::Button);
    QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("Suspend dev_4t4e"));
    QCOMPARE(tile->text(QAccessible::Description), QStringLiteral("by anvik"));
    // Expandable tells that the row can open at all; collapsed and expanded tell which way it
    // stands now and must be opposite, so both are checked after each change.
    QVERIFY(tile->state().expandable);
    QVERIFY(tile->state().collapsed);
    QVERIFY(!tile->state().expanded);
    QCOMPARE(tile->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(row->isOpen());
    QVERIFY(tile->state().expanded);
    QVERIFY(!tile->state().collapsed);
    // The row was opened through the accessible action and is closed by a real key, which shows
    // that both ways drive the same state.
    QTest::keyClick(row->tile(), Qt::Key_Space);
    QVERIFY(tile->state().collapsed);
  }

  // An empty callback makes the control inert: it must stay out of the focus order and read as a
  // plain region, not a button. The action interface still has to exist, since it is asked for its
  // names and must give an empty list.
  void pressableWithoutActionOffersNone() {
    Pressable inert(new QLabel(QStringLiteral("Title")), {});
    QAccessibleInterface* region = iface(&inert);
    QVERIFY(!region->state().focusable);
    QCOMPARE(region->role(), QAccessible::Client);
    QVERIFY(region->actionInterface()->actionNames().isEmpty());
  }

  // The name is "meaning: label", or the label alone when there is no meaning. The description is
  // the tone in words, followed by "; " and the hint if there is one: tone "good" with hint "under
  // 20 ms" reads "good; under 20 ms".
  void chipsSayWhatTheyShowAndTheirTone_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("status") << "suspended"
                            << "warn"
                            << "status"
                            << ""
                            << "status: suspended"
                            << "warning";
    QTest::newRow("latency with hint") << "local"
                                       << "good"
                                       << "latency"
                                       << "under 20 ms"
                                       << "latency: local"
                                       << "good; under 20 ms";
    // A neutral tone has no word, so without a hint the description must be wholly empty.
    QTest::newRow("plain neutral") << "base.family"
                                   << "neutral"
                                   << ""
                                   << ""
                                   << "base.family"
                                   << "";
    QTest::newRow("bad") << "revoked"
                         << "bad"
                         << "status"
                         << ""
                         << "status: revoked"
                         << "bad";
    QTest::newRow("info") << "LIVE"
                          << "info"
                          << ""
                          << ""
                          << "LIVE"
                          << "information";
  }
  void chipsSayWhatTheyShowAndTheirTone() {
    QFETCH(QString, label);
    QFETCH(QString, tone);
    QFETCH(QString, meaning);
    QFETCH(QString, hint);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // The chip is not shown: its role, name and description must be readable from its arguments
    // alone.
    ToneChip chip({.label = label, .tone = tone, .hint = hint, .meaning = meaning});
    QAccessibleInterface* read = iface(&chip);
    QCOMPARE(read->role(), QAccessible::StaticText);
    QCOMPARE(read->text(QAccessible::Name), name);
    QCOMPARE(read->text(QAccessible::Description), description);
  }

  // The role travels as an int column, so the test casts the role it reads to int before
  // comparing. An error must read as an alert, an ordinary message as a notification.
  void toastIsANotification_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("role");
    QTest::newRow("message") << false << int(QAccessible::Notification);
    QTest::newRow("error") << true << int(QAccessible::AlertMessage);
  }
  void toastIsANotification() {
    QFETCH(bool, error);
    QFETCH(int, role);
    ToastHost host;
    host.resize(600, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.showToast(Toast{.message = QStringLiteral("Device suspended"), .error = error});
    QWidget* toast = nullptr;
    // The lookup is repeated inside the retry because the toast may not exist yet on the first
    // pass. The assignment keeps the found widget for the checks below, and the && guards
    // isVisible() against a null result.
    QTRY_VERIFY((toast = host.findChild<QWidget*>(QStringLiteral("toast"))) && toast->isVisible());
    QCOMPARE(int(iface(toast)->role()), role);
    QCOMPARE(iface(toast)->text(QAccessible::Name), QStringLiteral("Device suspended"));
  }

  // A label wins over the placeholder: the first row has both and reads "Operator". With an empty
  // label the placeholder becomes the name, so the field is not left nameless.
  void fieldWithoutLabelIsNamedByItsPlaceholder_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("name");
    QTest::newRow("label") << "Operator"
                           << "demo-b"
                           << "Operator";
    QTest::newRow("placeholder only") << ""
                                      << "Search loaded devices by id or label"
                                      << "Search loaded devices by id or label";
  }
  void fieldWithoutLabelIsNamedByItsPlaceholder() {
    QFETCH(QString, label);
    QFETCH(QString, placeholder);
    QFETCH(QString, name);
    AppTextField field({.key = QStringLiteral("field"), .label = label, .placeholder = placeholder});
    // Asks the inner line edit, not the AppTextField around it, so the name must be set on the
    // widget that takes the typing.
    QCOMPARE(iface(field.lineEdit())->text(QAccessible::Name), name);
  }
};

// Supplies main() with an application object, which widgets need before they can be created. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(AccessibleKitTest)
#include "accessible_kit_test.moc"
