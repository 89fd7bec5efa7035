/*
 * Checks where the navigation bar puts its title for different widths of controls at either end.
 * Each data row gives the two widths and whether the title should be centred; the test builds
 * blocks of these widths, shows a bar 400 wide and compares positions in the bar's coordinates.
 */
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/nav_bar.h"
#include "ui/controls/styled_label.h"

class NavBarTest final : public QObject {
  Q_OBJECT

 private slots:
  void titleIsCentredInTheBar_data();
  void titleIsCentredInTheBar();
};

namespace {

// The fixed size keeps the layout from shrinking or stretching the block, so the widths in the
// data rows hold exactly.
QWidget* block(int width) {
  auto* widget = new QWidget;
  widget->setFixedSize(width, 30);
  return widget;
}

}  // namespace

void NavBarTest::titleIsCentredInTheBar_data() {
  QTest::addColumn<int>("leading");
  QTest::addColumn<int>("trailing");
  QTest::addColumn<bool>("centred");
  // The narrow shell: a role chip and the sign-out action on the right only.
  QTest::newRow("trailing controls only") << 0 << 120 << true;
  QTest::newRow("leading control only") << 90 << 0 << true;
  QTest::newRow("no controls") << 0 << 0 << true;
  // Centring would run into the controls: the title moves aside, as little as it must.
  QTest::newRow("wide trailing controls") << 0 << 260 << false;
}

void NavBarTest::titleIsCentredInTheBar() {
  QFETCH(int, leading);
  QFETCH(int, trailing);
  QFETCH(bool, centred);

  // A width of 0 means no control at all, rather than an empty one.
  QWidget* leadingControl = leading > 0 ? block(leading) : nullptr;
  QWidget* trailingControl = trailing > 0 ? block(trailing) : nullptr;
  NavBar bar({.title = QStringLiteral("Settings"),
              .leading = leadingControl,
              .trailing = trailingControl ? QList<QWidget*>{trailingControl} : QList<QWidget*>{}});
  bar.resize(400, bar.sizeHint().height());
  bar.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bar));

  auto* title = bar.findChild<StyledLabel*>(QStringLiteral("nav-bar-title"));
  QVERIFY(title);
  const QRect box(title->mapTo(&bar, QPoint(0, 0)), title->size());
  // The title keeps its full preferred width, so it is moved aside and not squeezed.
  QCOMPARE(box.width(), title->sizeHint().width());
  if (centred) {
    QVERIFY2(qAbs(box.center().x() - bar.rect().center().x()) <= 1,
             qPrintable(QStringLiteral("title centre %1").arg(box.center().x())));
  } else {
    // A block 260 wide in a bar of 400 starts at 140 at the latest, left of the middle at 199, so
    // the title cannot be centred. Rows marked as not centred need a trailing control, whose
    // position is read here.
    QVERIFY(box.right() < trailingControl->mapTo(&bar, QPoint(0, 0)).x());
    QVERIFY(box.center().x() < bar.rect().center().x());
  }
  if (leadingControl) QVERIFY(box.left() > leadingControl->mapTo(&bar, QPoint(0, 0)).x() + leading);
  if (trailingControl) QVERIFY(box.right() < trailingControl->mapTo(&bar, QPoint(0, 0)).x());
}

QTEST_MAIN(NavBarTest)
#include "nav_bar_test.moc"
