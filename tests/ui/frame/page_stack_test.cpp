/*
 * Drives a PageStack in a real window: a home widget at the bottom with pushed pages covering it,
 * left again by the back control, by Alt+Left or from code. The tests check depth, visibility,
 * keyboard focus and which widgets get destroyed. Pages are mostly held in QPointers, which turn
 * null on deletion; those checks wait with QTRY because the deletion may come only once the event
 * loop runs.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/pushed_page.h"
#include "ui/frame/page_stack.h"

namespace {

// A page with one text field, named so the test can find it.
PushedPage* pageNamed(const QString& name, const QString& previousTitle = QStringLiteral("Devices")) {
  // Created without a parent and handed to the page through its options; the test keeps no pointer
  // to it.
  auto* body = new QWidget();
  auto* layout = new QVBoxLayout(body);
  auto* field = new QLineEdit();
  field->setObjectName(name + QStringLiteral("-field"));
  layout->addWidget(field);
  auto* page =
      new PushedPage(PushedPage::Options{.title = name, .previousTitle = previousTitle, .body = body});
  page->setObjectName(name);
  return page;
}

}  // namespace

class PageStackTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<PageStack> m_stack;
  // A QPointer because the field is a child of the home widget and disappears with it.
  QPointer<QLineEdit> m_homeField;

  // Looked up afresh on each call, since the control belongs to whichever page is on top. Call it
  // only while a page is pushed.
  QWidget* backControl() const { return m_stack->top()->findChild<QWidget*>(QStringLiteral("back")); }

 private slots:
  void init() {
    m_stack = std::make_unique<PageStack>();
    auto* home = new QWidget();
    home->setObjectName(QStringLiteral("home"));
    m_homeField = new QLineEdit(home);
    m_stack->setHome(home);
    m_stack->resize(600, 400);
    m_stack->show();
    // Keyboard focus exists only in the active window, so the focus checks would be unreliable
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
    // Gives the home a known focused widget, which going back has to restore.
    m_homeField->setFocus();
  }
  // Destroys the window after each test, so no page or focus carries over into the next init.
  void cleanup() { m_stack.reset(); }

  void pushCoversTheHomeAndBackControlReturnsWithTheFocus() {
    QPointer<PushedPage> page = pageNamed(QStringLiteral("detail"));
    m_stack->push(page);
    QCOMPARE(m_stack->depth(), 1);
    QVERIFY(page->isVisible());
    QVERIFY(!m_stack->home()->isVisible());
    // The test never sets focus on the page, so push itself must have moved it there.
    QVERIFY(page->isAncestorOf(QApplication::focusWidget()));

    QTest::mouseClick(backControl(), Qt::LeftButton);
    QCOMPARE(m_stack->depth(), 0);
    QVERIFY(m_stack->home()->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_homeField.data());
    QTRY_VERIFY(!page);
  }

  void altLeftGoesBackOneLevelAtATime() {
    QPointer<PushedPage> first = pageNamed(QStringLiteral("first"));
    QPointer<PushedPage> second = pageNamed(QStringLiteral("second"), QStringLiteral("first"));
    m_stack->push(first);
    m_stack->push(second);
    QCOMPARE(m_stack->depth(), 2);

    // The shortcut presses the back control as a click would, a moment later.
    QTest::keyClick(m_stack.get(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(m_stack->depth(), 1);
    QCOMPARE(m_stack->top(), first.data());
    QVERIFY(first->isVisible());
    QTRY_VERIFY(!second);

    // Acts on the page just uncovered, which shows that its back control works again after having
    // been hidden under another page.
    QTest::keyClick(m_stack.get(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(m_stack->depth(), 0);
    QVERIFY(m_stack->home()->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_homeField.data());
  }

  void replaceTakesThePlaceOfTheTopPage() {
    QPointer<PushedPage> old = pageNamed(QStringLiteral("old-device"));
    QPointer<PushedPage> replacement = pageNamed(QStringLiteral("new-device"));
    m_stack->push(old);
    m_stack->replace(replacement);
    // Replacing neither adds a level nor keeps the old page beneath, where back would find it.
    QCOMPARE(m_stack->depth(), 1);
    QCOMPARE(m_stack->top(), replacement.data());
    QVERIFY(replacement->isVisible());
    QTRY_VERIFY(!old);

    // Back leads where the replaced page's back led: home.
    QTest::mouseClick(backControl(), Qt::LeftButton);
    QCOMPARE(m_stack->depth(), 0);
    QVERIFY(m_stack->home()->isVisible());
  }

  void closePushedAndANewHomeCloseEveryPushedPage() {
    QPointer<PushedPage> first = pageNamed(QStringLiteral("first"));
    QPointer<PushedPage> second = pageNamed(QStringLiteral("second"));
    m_stack->push(first);
    m_stack->push(second);
    // Attached after both pushes, so it sees only the closing: two pages leave together and report
    // one change, not one each.
    QSignalSpy changed(m_stack.get(), &PageStack::changed);
    m_stack->closePushed();
    QCOMPARE(m_stack->depth(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_stack->home()->isVisible());
    QTRY_VERIFY(!first && !second);

    // Kept in a QPointer to show that setHome destroys the previous home along with the pushed
    // pages.
    QPointer<QWidget> oldHome = m_stack->home();
    QPointer<PushedPage> third = pageNamed(QStringLiteral("third"));
    m_stack->push(third);
    auto* newHome = new QLabel(QStringLiteral("new home"));
    m_stack->setHome(newHome);
    QCOMPARE(m_stack->depth(), 0);
    QCOMPARE(m_stack->home(), newHome);
    QVERIFY(newHome->isVisible());
    QTRY_VERIFY(!third && !oldHome);
  }

  void aPageDeletedByItsOpenerLeavesTheStack() {
    QPointer<PushedPage> first = pageNamed(QStringLiteral("first"));
    auto* second = pageNamed(QStringLiteral("second"));
    m_stack->push(first);
    m_stack->push(second);
    // The checks that follow do not wait, so the stack has to drop the page during the delete
    // itself; otherwise top() would return a dangling pointer.
    delete second;
    QCOMPARE(m_stack->depth(), 1);
    QCOMPARE(m_stack->top(), first.data());
    QVERIFY(first->isVisible());
  }
};

QTEST_MAIN(PageStackTest)
#include "page_stack_test.moc"
