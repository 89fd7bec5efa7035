/*
 * Checks the main window's frame and title: the minimum size, the frame remembered between runs,
 * centring on a first run and the title it has before it is shown. Each test keeps its settings in
 * an ini file in its own temporary directory, so no frame stored elsewhere can leak in.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "host/main_app_window.h"

class MainAppWindowTest final : public QObject {
  Q_OBJECT

 private slots:
  void cannotBeResizedBelowMinimumContent() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("frame.ini")), QSettings::IniFormat);
    MainAppWindow window(new QLabel(QStringLiteral("content")), &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both sides are below the minimum, so 200 by 300 comes out as 400 by 600.
    window.resize(200, 300);
    QCOMPARE(window.size(), QSize(400, 600));
    QCOMPARE(window.minimumSize(), QSize(400, 600));
  }

  void secondRunRestoresTheRememberedFrame() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.ini"));
    // Larger than the minimum, so the size is not clamped, and placed where a centred window would
    // hardly land.
    const QRect moved(37, 41, 640, 700);
    {
      // The inner scope ends the first run: QSettings writes pending changes when destroyed,
      // before the file is opened again.
      QSettings settings(path, QSettings::IniFormat);
      MainAppWindow first(new QLabel(QStringLiteral("first")), &settings);
      first.show();
      QVERIFY(QTest::qWaitForWindowExposed(&first));
      first.setGeometry(moved);
      // The window system may apply a new geometry later, so it is awaited before closing.
      QTRY_COMPARE(first.geometry(), moved);
      first.close();
    }
    QSettings settings(path, QSettings::IniFormat);
    QVERIFY(settings.contains(QLatin1String(MainAppWindow::kAutosaveName)));
    MainAppWindow second(new QLabel(QStringLiteral("second")), &settings);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QCOMPARE(second.geometry(), moved);
  }

  void titleIsSetBeforeTheWindowFirstShows_data() {
    QTest::addColumn<QString>("contentTitle");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("the view's title") << "Orvel"
                                      << "Orvel";
    // Qt falls back to the application's name when no display name is set.
    QTest::newRow("none: the program's display name") << "" << QGuiApplication::applicationDisplayName();
  }
  void titleIsSetBeforeTheWindowFirstShows() {
    QFETCH(QString, contentTitle);
    QFETCH(QString, windowTitle);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("frame.ini")), QSettings::IniFormat);
    auto* content = new QLabel(QStringLiteral("content"));
    content->setWindowTitle(contentTitle);
    MainAppWindow window(content, &settings);
    // The platform window takes its legacy name from this title when it is created at show().
    QCOMPARE(window.windowTitle(), windowTitle);
    QVERIFY(!window.windowTitle().isEmpty());
  }

  void firstRunIsCentred() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("frame.ini")), QSettings::IniFormat);
    MainAppWindow window(new QLabel(QStringLiteral("content")), &settings);
    const QRect available = window.screen()->availableGeometry();
    // Centres are whole pixels: a width of 640 starting at 0 has its centre at 319, not 319.5, so
    // one pixel of difference is allowed.
    QVERIFY(qAbs(window.geometry().center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(window.geometry().center().y() - available.center().y()) <= 1);
  }
};

QTEST_MAIN(MainAppWindowTest)
#include "main_app_window_test.moc"
