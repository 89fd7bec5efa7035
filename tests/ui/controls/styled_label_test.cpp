/*
 * Checks that styled labels take their colours from the palette around them and get as much height
 * as their wrapped text needs. The layout tests place a label in a window of known size, wait
 * until it is shown, and compare the height it got with heightForWidth for its width. Another test
 * changes one setting after a measurement and compares the result with a label that had the
 * setting from the start, which exposes a stale remembered height. The last two look at text
 * inside a key-value row and a banner, where the enclosing widget could lose that height.
 */
#include <memory>

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/kv.h"
#include "ui/controls/strip_banner.h"
#include "ui/controls/styled_label.h"

class StyledLabelTest final : public QObject {
  Q_OBJECT

 private slots:
  void coloursFollowAppearanceChanges_data();
  void coloursFollowAppearanceChanges();
  void longWordIsNotCutOffInANarrowWindow_data();
  void longWordIsNotCutOffInANarrowWindow();
  void selectableLabelGivenNewTextStillBreaksLongWords();
  void heightFollowsWhatChangesIt_data();
  void heightFollowsWhatChangesIt();
  void keyValueRowIsAsHighAsItsWrappedValue();
  void bannerIsAsHighAsItsWrappedText();
};

namespace {

// Pixels of a label's picture that differ clearly from its background (the top-left pixel).
int ink(const QImage& image) {
  const QColor background(image.pixel(0, 0));
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Lightness runs from 0 to 255, so on a background of 255 a pixel counts below 195; faint
      // edge pixels are left out.
      if (qAbs(QColor(image.pixel(x, y)).lightness() - background.lightness()) > 60) ++count;
    }
  }
  return count;
}

}  // namespace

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
  // Works the expected colour out afresh from a palette, without the label, so a label that holds
  // on to an old colour cannot agree with it. A tone colour takes precedence over the role's own.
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
  // The page already owns the layout, so adding the label makes it a child of the page and it
  // inherits the page's palette at once.
  layout->addWidget(label);
  QCOMPARE(label->palette().color(QPalette::WindowText), expected(AppPalette::light()));

  page.setPalette(AppPalette::dark());
  QCOMPARE(label->palette().color(QPalette::WindowText), expected(AppPalette::dark()));

  page.setPalette(AppPalette::light());
  QCOMPARE(label->palette().color(QPalette::WindowText), expected(AppPalette::light()));
}

void StyledLabelTest::longWordIsNotCutOffInANarrowWindow_data() {
  QTest::addColumn<int>("role");
  QTest::addColumn<bool>("selectable");
  QTest::newRow("error line") << int(TextRole::Error) << false;
  QTest::newRow("selectable error line") << int(TextRole::Error) << true;
  QTest::newRow("monospace value") << int(TextRole::Mono) << false;
  QTest::newRow("selectable monospace value") << int(TextRole::Mono) << true;
}

void StyledLabelTest::longWordIsNotCutOffInANarrowWindow() {
  QFETCH(int, role);
  QFETCH(bool, selectable);
  // The 240 letters offer no place to break between words, so plain word wrap would need one line
  // far wider than the window.
  const QString text =
      QStringLiteral("Unknown operator ") + QString(240, QLatin1Char('w')) + QStringLiteral(".");

  QWidget window;
  window.setPalette(AppPalette::light());
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(20, 16, 20, 16);
  auto* label = new StyledLabel(text, {.role = TextRole(role), .wrap = true});
  label->setContentsMargins(1, 0, 1, 0);
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);
  // The stretch takes the spare height. Without it the label could be given the whole window, and
  // the height check would pass whatever it asked for.
  layout->addStretch(1);
  window.resize(400, 600);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // The label stays inside the window and gets the height its lines need.
  QVERIFY(label->minimumSizeHint().width() <= 360);
  // The window's 400 less the side margins of 20 each leaves 360.
  QCOMPARE(label->width(), 360);
  QVERIFY(label->height() >= label->heightForWidth(label->width()));
  // More than three lines' height shows that the long word itself was broken; kept whole on a line
  // of its own, it would make only two.
  QVERIFY(label->heightForWidth(360) > 3 * label->fontMetrics().height());

  // Every glyph is drawn: as much ink as the same text on one unbounded line.
  StyledLabel line(text, {.role = TextRole(role)});
  // Ink is judged by contrast with the background, so both pictures have to use the same palette.
  line.setPalette(AppPalette::light());
  line.resize(line.sizeHint());
  const int full = ink(line.grab().toImage());
  const int shown = ink(label->grab().toImage());
  // The 5 percent is slack for glyphs that are smoothed differently at other positions. If the
  // single line has 20000 ink pixels, the wrapped label has to show more than 19000, so losing a
  // tenth of the text would fail.
  QVERIFY2(shown > full * 0.95, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(full)));
}

void StyledLabelTest::selectableLabelGivenNewTextStillBreaksLongWords() {
  // A new text makes QLabel lay its document out again with plain word wrap at the next
  // measurement, after the label had already set the mode that breaks a word anywhere.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(20, 16, 20, 16);
  auto* label = new StyledLabel(QStringLiteral("Short."), {.role = TextRole::Error, .wrap = true});
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);
  layout->addStretch(1);
  window.resize(400, 600);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Measuring here makes the label lay out the short text before it changes.
  const int oneLine = label->heightForWidth(360);

  label->setStyledText(QStringLiteral("Unknown device ") + QString(240, QLatin1Char('w')) +
                       QStringLiteral("."));
  QVERIFY(label->heightForWidth(360) > 3 * oneLine);
  // heightForWidth answers at once, but the layout hands out the new height only when the event
  // loop has run, so this check is retried.
  QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
}

// Heights are remembered per width; each change that can move the lines must be measured anew,
// giving what a label made with the changed setting measures.
void StyledLabelTest::heightFollowsWhatChangesIt_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<bool>("selectable");
  // Gives five rows for each kind of label, ten in all; a selectable label cannot be made
  // selectable again.
  for (const bool selectable : {false, true}) {
    const char* kind = selectable ? "selectable, " : "";
    for (const char* change : {"text", "font", "margins", "minimum width", "indent", "made selectable"}) {
      if (selectable && QByteArray(change) == "made selectable") continue;
      // Without a document the label lays its lines out itself, with no indent.
      if (!selectable && QByteArray(change) == "indent") continue;
      QTest::newRow(qPrintable(QString::fromLatin1(kind) + QString::fromLatin1(change)))
          << QString::fromLatin1(change) << selectable;
    }
  }
}

void StyledLabelTest::heightFollowsWhatChangesIt() {
  QFETCH(QString, change);
  QFETCH(bool, selectable);
  const QString shortText = QStringLiteral("A short line");
  const QString longText =
      QStringLiteral("Device dev_4yjr5tcg1f was replaced after the customer reported it stolen; ")
          .repeated(4);
  // Builds a label to measure. With changed false it stops at the short text; with changed true it
  // applies the setting before any measurement, so nothing can be remembered from an earlier
  // state.
  const auto make = [&](bool changed) {
    auto label = std::make_unique<StyledLabel>(shortText, StyledLabel::Options{.wrap = true});
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!changed) return label;
    // A change added to the table needs a branch both here and after the first measurement below.
    // If both were missed, the two labels would still agree, and only the final check that the
    // height moved would fail.
    if (change == QLatin1String("text")) label->setText(longText);
    if (change == QLatin1String("font")) {
      QFont font = label->font();
      font.setPixelSize(40);
      label->setFont(font);
    }
    if (change == QLatin1String("margins")) label->setContentsMargins(0, 30, 0, 30);
    if (change == QLatin1String("minimum width")) label->setMinimumWidth(300);
    if (change == QLatin1String("indent")) label->setIndent(60);
    if (change == QLatin1String("made selectable")) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
  };
  const int width = 90;
  std::unique_ptr<StyledLabel> measured = make(false);
  const int before = measured->heightForWidth(width);
  QCOMPARE(measured->heightForWidth(width), before);
  // The same change as a fresh label's, applied after the first measurement.
  std::unique_ptr<StyledLabel> fresh = make(true);
  if (change == QLatin1String("text")) measured->setText(longText);
  // Taking the font from the fresh label keeps the two identical without stating the size of 40
  // twice.
  if (change == QLatin1String("font")) measured->setFont(fresh->font());
  if (change == QLatin1String("margins")) measured->setContentsMargins(0, 30, 0, 30);
  if (change == QLatin1String("minimum width")) measured->setMinimumWidth(300);
  if (change == QLatin1String("indent")) measured->setIndent(60);
  if (change == QLatin1String("made selectable"))
    measured->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int after = measured->heightForWidth(width);
  QCOMPARE(after, fresh->heightForWidth(width));
  // Making the label selectable changes how it is laid out but need not change its height, so only
  // agreement with the fresh label is required.
  if (change != QLatin1String("made selectable"))
    QVERIFY2(after != before, "the change should move the lines");
}

void StyledLabelTest::keyValueRowIsAsHighAsItsWrappedValue() {
  // The row gives its value an expanding size policy, which once dropped the label's
  // height-for-width, so the row kept the height of two lines and cut the rest off.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new KV(QStringLiteral("Note"),
                     QStringLiteral("A longer value that wraps onto a second line when the column is narrow, "
                                    "top-aligned with its key, and onto more lines when narrower still."));
  layout->addWidget(row);
  layout->addStretch(1);
  window.resize(340, 600);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // The lookup goes by object name, so renaming the value label breaks this test; the check after
  // it stops the function before a null pointer is used.
  auto* value = row->findChild<QLabel*>(QStringLiteral("kv-value"));
  QVERIFY(value);
  // First makes sure the text really wraps past three lines; a value that fits in two would hide a
  // row stuck at that height.
  QVERIFY(value->heightForWidth(value->width()) > 3 * value->fontMetrics().height());
  QVERIFY(value->height() >= value->heightForWidth(value->width()));
}

void StyledLabelTest::bannerIsAsHighAsItsWrappedText() {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* banner =
      new StripBanner({.text = QStringLiteral(
                           "SERVICE FROZEN: every write is refused; viewing continues; gateways enforce from "
                           "their own store. Leaving freeze takes two people."),
                       .background = Qt::blue,
                       .foreground = Qt::white});
  layout->addWidget(banner);
  layout->addStretch(1);
  window.resize(400, 600);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* text = banner->findChild<QLabel*>(QStringLiteral("banner-text"));
  // The text has to need more than two lines at this width before it means anything that the
  // banner grants the height it asks for.
  QVERIFY(text->heightForWidth(text->width()) > 2 * text->fontMetrics().height());
  QVERIFY(text->height() >= text->heightForWidth(text->width()));
}

QTEST_MAIN(StyledLabelTest)
#include "styled_label_test.moc"
