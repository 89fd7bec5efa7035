#include <QImage>
#include <QTest>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/focus_ring.h"
#include "ui/shell/shell_destination.h"
#include "ui/shell/shell_nav_button.h"

class ShellNavButtonTest final : public QObject {
  Q_OBJECT

 private slots:
  void selectedDestinationShowsItsFilledGlyph_data();
  void selectedDestinationShowsItsFilledGlyph();
};

namespace {

// How much of the icon square the glyph covers: each pixel counts by how far it has moved from the
// button's own background there towards the glyph's colour (the pixel farthest from it).
qreal iconInk(const ShellNavButton::Options& options, const QRect& iconRect) {
  ShellNavButton button(options);
  button.setPalette(AppPalette::light());
  button.resize(button.sizeHint());
  const QImage image = button.grab().toImage();
  const QColor background(image.pixel(iconRect.left() - 2, iconRect.top() - 1));
  const auto distance = [&](const QColor& c) {
    return qAbs(c.redF() - background.redF()) + qAbs(c.greenF() - background.greenF()) +
           qAbs(c.blueF() - background.blueF());
  };
  qreal strongest = 0;
  for (int y = iconRect.top(); y <= iconRect.bottom(); ++y) {
    for (int x = iconRect.left(); x <= iconRect.right(); ++x)
      strongest = qMax(strongest, distance(QColor(image.pixel(x, y))));
  }
  qreal ink = 0;
  for (int y = iconRect.top(); y <= iconRect.bottom(); ++y) {
    for (int x = iconRect.left(); x <= iconRect.right(); ++x)
      ink += distance(QColor(image.pixel(x, y))) / strongest;
  }
  return ink;
}

}  // namespace

void ShellNavButtonTest::selectedDestinationShowsItsFilledGlyph_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("kind");
  for (int i = 0; i < allDestinations().size(); ++i) {
    const QString title = allDestinations()[i].title;
    QTest::addRow("%s in the sidebar", qPrintable(title)) << i << int(ShellNavButton::Kind::SidebarRow);
    QTest::addRow("%s in the tab bar", qPrintable(title)) << i << int(ShellNavButton::Kind::Tab);
  }
}

void ShellNavButtonTest::selectedDestinationShowsItsFilledGlyph() {
  QFETCH(int, index);
  QFETCH(int, kind);
  const ShellDestination& destination = allDestinations()[index];
  ShellNavButton::Options options{.kind = ShellNavButton::Kind(kind),
                                  .text = destination.title,
                                  .icon = destination.icon,
                                  .selectedIcon = destination.selectedIcon};
  const QSize size = ShellNavButton(options).sizeHint();
  // Where the button draws its icon: 20 square at the row's start, 30 square atop the tab.
  const QRect iconRect = options.kind == ShellNavButton::Kind::SidebarRow
                             ? QRect(12, (size.height() - 20) / 2, 20, 20)
                             : QRect((size.width() - 30) / 2, 1, 30, 30);

  const qreal plain = iconInk(options, iconRect);
  options.selected = true;
  const qreal selected = iconInk(options, iconRect);
  QVERIFY(plain > 0);
  const QString figures = QStringLiteral("%1 against %2").arg(selected).arg(plain);
  if (destination.title == QLatin1String("Pairings")) {
    // Its selected glyph is another drawing (the code in a viewfinder), not a filled one.
    QVERIFY2(qAbs(selected - plain) > plain * 0.05, qPrintable(figures));
  } else {
    QVERIFY2(selected > plain * 1.25, qPrintable(figures));
  }
}

QTEST_MAIN(ShellNavButtonTest)
#include "shell_nav_button_test.moc"
