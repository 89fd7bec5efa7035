#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTest>
#include <QToolButton>

#include "main/app_main.h"
#include "update/app_identity.h"
#include "update/updater.h"

namespace {

bool updateModuleMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libAppUpdate.so\n");
}

}  // namespace

class AppMainTest final : public QObject {
  Q_OBJECT

 private slots:
  // The window carries the program's icon and names the desktop entry the package installs
  // ("<id>.desktop"), so a desktop matches the window to its entry. The icon comes after the first
  // frame: decoding it loads image format plugins the first frame does not need. So is the update
  // module, with the network stack it links, opened from beside the program's library.
  void theWindowGetsItsIconAndTheUpdateModuleAfterTheFirstFrameAndNamesTheDesktopEntry() {
    QVERIFY(QApplication::windowIcon().isNull());
    QVERIFY(!updateModuleMapped());
    QWidget* view = appMain(AppMainOptions{.certificateAuthority = QStringLiteral(":/assets/no-such.crt")});
    QVERIFY(QApplication::windowIcon().isNull());
    QVERIFY(Updater::installed());
    QVERIFY(!updateModuleMapped());
    view->resize(200, 100);
    view->show();
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    // Opened on a pool thread, its engine made back on this one.
    QTRY_VERIFY(Updater::installed()->loaded());
    QVERIFY(updateModuleMapped());
    QVERIFY(!Updater::installed()->unavailable());
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
    // Drawn, not blank: the tile is opaque, the corner outside it transparent.
    const QImage image = icon.pixmap(QSize(256, 256)).toImage();
    QCOMPARE(image.pixelColor(128, 40).alpha(), 255);
    QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    QCOMPARE(QGuiApplication::desktopFileName(), AppIdentity::program().id);
    delete view;
  }

  // The console as the program starts it: the menu bar is complete at the first frame and its
  // shortcuts answer at once. Its overflow button's icon, read only when drawn, is the platform
  // style's own.
  void theMenuBarIsCompleteAtTheFirstFrameWithTheStylesOverflowIcon() {
    QWidget* view = appMain();
    view->resize(900, 700);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    auto* bar = view->findChild<QMenuBar*>(QStringLiteral("desktop-menu"));
    QVERIFY(bar && bar->isVisible());
    QStringList menus;
    for (QAction* action : bar->actions()) menus << action->menu()->objectName();
    QCOMPARE(menus, (QStringList{"menu-app", "menu-window"}));
    QVERIFY(bar->findChild<QAction*>(QStringLiteral("menu-check-updates")));

    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(view->isMinimized());

    auto* overflow = bar->findChild<QToolButton*>();
    QVERIFY(overflow);
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    const QIcon expected = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    for (const int side : {8, 16, 32})
      QCOMPARE(overflow->icon().pixmap(side, side).toImage(), expected.pixmap(side, side).toImage());
    QVERIFY(!overflow->icon().pixmap(16, 16).toImage().isNull());
    delete view;
  }
};

QTEST_MAIN(AppMainTest)
#include "app_main_test.moc"
