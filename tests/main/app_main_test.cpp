#include <QApplication>
#include <QIcon>
#include <QTest>

#include "main/app_main.h"
#include "update/app_identity.h"

class AppMainTest final : public QObject {
  Q_OBJECT

 private slots:
  // The window carries the program's icon and names the desktop entry the package installs
  // ("<id>.desktop"), so a desktop matches the window to its entry. The icon comes after the first
  // frame: decoding it loads image format plugins the first frame does not need.
  void theWindowGetsItsIconAfterTheFirstFrameAndNamesTheDesktopEntry() {
    QVERIFY(QApplication::windowIcon().isNull());
    QWidget* view = appMain(AppMainOptions{.certificateAuthority = QStringLiteral(":/assets/no-such.crt")});
    QVERIFY(QApplication::windowIcon().isNull());
    view->resize(200, 100);
    view->show();
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
    // Drawn, not blank: the tile is opaque, the corner outside it transparent.
    const QImage image = icon.pixmap(QSize(256, 256)).toImage();
    QCOMPARE(image.pixelColor(128, 40).alpha(), 255);
    QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    QCOMPARE(QGuiApplication::desktopFileName(), AppIdentity::program().id);
    delete view;
  }
};

QTEST_MAIN(AppMainTest)
#include "app_main_test.moc"
