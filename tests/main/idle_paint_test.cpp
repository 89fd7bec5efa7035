// A console left alone draws nothing. On every destination of every demo role, on a device's page
// pushed from the list and on the sign-in screen, once the screen has settled, a second of
// event-loop turns without input paints no widget and runs no animation.
//
// The demo store runs on the test's clock, without timers or simulated activity of its own, and
// the pairings page reads the same clock, which stands still: its once-a-second redraw runs, finds
// every countdown as it was and must draw nothing. The text fields' caret does not blink (a
// platform setting, and the only thing a focused field redraws on its own).
#include <map>

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "core/roles.h"
#include "fake/fake_demo.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "ui/controls/pushed_page.h"
#include "ui/demo/fake_demo_panel.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/pairings/pairings_screen.h"
#include "ui/screens/signin/sign_in_screen.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_destination.h"

namespace {

// Where a widget sits: its class and name, and those of its named ancestors up to the window.
QString describe(const QObject* object) {
  QStringList path;
  for (const QObject* o = object; o; o = o->parent()) {
    if (o != object && o->objectName().isEmpty()) continue;
    QString part = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty()) part += QLatin1Char('#') + o->objectName();
    path.prepend(part);
    if (path.size() == 4) break;
  }
  return path.join(QLatin1String(" > "));
}

// Counts the paint events every widget of the application receives.
class PaintCounter final : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;

  void reset() { m_painted.clear(); }
  int count() const {
    int total = 0;
    for (const auto& [where, n] : m_painted) total += n;
    return total;
  }
  QString report() const {
    QStringList lines;
    for (const auto& [where, n] : m_painted) lines << QStringLiteral("%1 × %2").arg(n).arg(where);
    return lines.join(QLatin1String("; "));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) ++m_painted[describe(watched)];
    return false;
  }

 private:
  std::map<QString, int> m_painted;
};

// The animations running anywhere in the application's windows.
QStringList runningAnimations() {
  QStringList running;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>()) {
      if (animation->state() == QAbstractAnimation::Running) running << describe(animation->parent());
    }
  }
  return running;
}

struct DemoUser {
  const char* name;
  const char* role;
};
constexpr DemoUser kUsers[] = {
    {"anvik", "agent"}, {"borel", "approver"}, {"cadmo", "auditor"}, {"dessa", "witness"}};

}  // namespace

class IdlePaintTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<FakeDemo> m_demo;
  std::unique_ptr<FakeDemoPanel> m_panel;
  std::unique_ptr<VarnetApp> m_app;

  Shell* shell() const { return qobject_cast<Shell*>(m_app->home()); }

  // The pairings page reads the demo's clock, which the test holds still.
  void holdPairingsClock() {
    for (PairingsScreen* pairings : m_app->findChildren<PairingsScreen*>())
      pairings->setClock([demo = m_demo.get()] { return demo->now; });
  }

  // Turns the event loop until a quarter of a second passes without a paint (at most a few seconds:
  // a screen that never settles then fails the measurement that follows).
  static void settle(PaintCounter& paints) {
    QElapsedTimer elapsed;
    elapsed.start();
    do {
      paints.reset();
      QTest::qWait(250);
    } while (paints.count() > 0 && elapsed.elapsed() < 4000);
  }

 private slots:
  void initTestCase() { QApplication::setCursorFlashTime(0); }

  void init() {
    m_demo = std::make_unique<FakeDemo>();
    m_panel = std::make_unique<FakeDemoPanel>(&m_demo->backend);
    m_app = std::make_unique<VarnetApp>(VarnetApp::Options{.session = &m_demo->session,
                                                           .backend = &m_demo->backend,
                                                           .demo = m_panel.get(),
                                                           .pages = homePages()});
    m_app->resize(1280, 800);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
  }

  void cleanup() {
    m_app.reset();
    m_panel.reset();
    m_demo.reset();
  }

  void screenAtRestPaintsNothing_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("destination");  // a destination's key, "device" for a device's page, or empty
    QTest::newRow("signed out: sign-in screen") << QString() << QString();
    for (const DemoUser& user : kUsers) {
      for (const ShellDestination& destination : allDestinations()) {
        if (destination.ownerOnly && !Roles::isOwner(QString::fromLatin1(user.role))) continue;
        QTest::addRow("%s (%s): %s", user.name, user.role, qPrintable(destination.key))
            << QString::fromLatin1(user.name) << destination.key;
      }
      QTest::addRow("%s (%s): device page", user.name, user.role)
          << QString::fromLatin1(user.name) << QStringLiteral("device");
    }
  }

  void screenAtRestPaintsNothing() {
    QFETCH(QString, user);
    QFETCH(QString, destination);
    PaintCounter paints;

    if (user.isEmpty()) {
      QVERIFY(qobject_cast<SignInScreen*>(m_app->home()));
    } else {
      QVERIFY(m_demo->signIn(QStringLiteral("demo-b"), user));
      QVERIFY(shell());
      holdPairingsClock();
      const QString key = destination == QLatin1String("device") ? QStringLiteral("devices") : destination;
      const QList<ShellDestination> rows = shellDestinations(m_demo->session);
      const int index = destinationIndex(rows, key);
      QVERIFY(index >= 0);
      auto* row = shell()->findChild<QWidget*>(QStringLiteral("nav-") + rows.at(index).title);
      QVERIFY(row && row->isVisible());
      QTest::mouseClick(row, Qt::LeftButton);
      QCOMPARE(shell()->currentTitle(), rows.at(index).title);
      holdPairingsClock();

      if (destination == QLatin1String("device")) {
        auto* list = shell()->findChild<QAbstractItemView*>(QStringLiteral("devices-list"));
        QVERIFY(list);
        QTRY_VERIFY(list->model()->rowCount() > 1);
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QTRY_VERIFY(m_app->pageStack()->depth() == 1);
        QVERIFY(m_app->pageStack()->top()->isVisible());
      }
    }

    // On the pairings page the second of rest holds a tick of its redraw.
    if (destination == QLatin1String("pairings")) {
      auto* pairings = shell()->findChild<PairingsScreen*>();
      QVERIFY(pairings && pairings->timersRunning());
      QTRY_VERIFY(pairings->tileCount() > 0);
    }
    settle(paints);
    paints.reset();
    QTest::qWait(1000);
    QVERIFY2(paints.count() == 0, qPrintable(QStringLiteral("painted at rest: ") + paints.report()));
    const QStringList animations = runningAnimations();
    QVERIFY2(animations.isEmpty(),
             qPrintable(QStringLiteral("animations at rest: ") + animations.join(QLatin1String("; "))));
  }
};

QTEST_MAIN(IdlePaintTest)
#include "idle_paint_test.moc"
