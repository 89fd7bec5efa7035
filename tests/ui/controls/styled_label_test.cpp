#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/styled_label.h"

class StyledLabelTest final : public QObject {
  Q_OBJECT

 private slots:
  void coloursFollowAppearanceChanges_data();
  void coloursFollowAppearanceChanges();
};

void StyledLabelTest::coloursFollowAppearanceChanges_data() {
  QTest::addColumn<int>("role");
  QTest::addColumn<bool>("toneColour");
  QTest::newRow("body") << int(TextRole::Body) << false;
  QTest::newRow("footnote") << int(TextRole::Footnote) << false;
  QTest::newRow("error") << int(TextRole::Error) << false;
  QTest::newRow("tone foreground") << int(TextRole::Headline) << true;
}

void StyledLabelTest::coloursFollowAppearanceChanges() {
  QFETCH(int, role);
  QFETCH(bool, toneColour);
  const auto expected = [&](const QPalette& palette) {
    const AppColors colors = AppColors::forPalette(palette);
    if (toneColour) return colors.tone(QStringLiteral("warn")).foreground;
    return AppText::forPalette(palette).style(TextRole(role)).color;
  };

  QWidget page;
  page.setPalette(AppPalette::light());
  auto* layout = new QVBoxLayout(&page);
  // Made without a parent, as layouts usually get them; the colour follows once it is placed.
  StyledLabel::Options options{.role = TextRole(role)};
  if (toneColour)
    options.color = [](const AppColors& c) { return c.tone(QStringLiteral("warn")).foreground; };
  auto* label = new StyledLabel(QStringLiteral("text"), options);
  layout->addWidget(label);
  QCOMPARE(label->palette().color(QPalette::WindowText), expected(AppPalette::light()));

  page.setPalette(AppPalette::dark());
  QCOMPARE(label->palette().color(QPalette::WindowText), expected(AppPalette::dark()));

  page.setPalette(AppPalette::light());
  QCOMPARE(label->palette().color(QPalette::WindowText), expected(AppPalette::light()));
}

QTEST_MAIN(StyledLabelTest)
#include "styled_label_test.moc"
