#include <memory>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextLayout>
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
  void keptHintsAndLinesFollowWhatChangesThem_data();
  void keptHintsAndLinesFollowWhatChangesThem();
  void narrowsToItsWidestWordOrADozenCharacters_data();
  void narrowsToItsWidestWordOrADozenCharacters();
  void keyValueRowIsAsHighAsItsWrappedValue();
  void bannerIsAsHighAsItsWrappedText();
  void shownLabelPaintsOnlyWhenItChanges_data();
  void shownLabelPaintsOnlyWhenItChanges();
  void dragSelectsTheLineDrawnUnderIt();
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

// Counts the paint events a widget receives.
class PaintCount final : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// What a wrapping label in a window is made with, for comparing a changed label with a fresh one.
struct LabelSetup {
  QString text =
      QStringLiteral("Operators: demo-a (Aurora Cable), demo-b (Borealis Fibre); any 6-digit code.");
  int windowWidth = 320;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  int maximumWidth = QWIDGETSIZE_MAX;
  QMargins margins{};
  Qt::LayoutDirection direction = Qt::LeftToRight;
  bool selectable = false;
  int pixelSize = 0;  // the style's when 0
};

// A window holding one wrapping label, shown and laid out.
std::unique_ptr<QWidget> labelWindow(const LabelSetup& setup) {
  auto window = std::make_unique<QWidget>();
  window->setPalette(AppPalette::light());
  window->setLayoutDirection(setup.direction);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(20, 16, 20, 16);
  auto* label = new StyledLabel(setup.text, {.role = TextRole::Footnote, .wrap = true});
  label->setObjectName(QStringLiteral("label"));
  if (setup.selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(setup.alignment);
  label->setMaximumWidth(setup.maximumWidth);
  label->setContentsMargins(setup.margins);
  layout->addWidget(label, 0, Qt::AlignTop);
  // After the label has its parent, whose appearance it takes its style from.
  if (setup.pixelSize > 0) {
    QFont font = label->font();
    font.setPixelSize(setup.pixelSize);
    label->setFont(font);
  }
  layout->addStretch(1);
  window->resize(setup.windowWidth, 400);
  window->show();
  return window;
}

// Lets posted layout requests and resizes run.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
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

// A label keeps its size hints and the lines it last laid out until an input changes. Each change,
// made the way the program makes it after the label was measured and drawn, must give what a fresh
// label made with the changed setting measures and draws.
void StyledLabelTest::keptHintsAndLinesFollowWhatChangesThem_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<bool>("selectable");
  for (const char* change :
       {"text", "font", "window width", "alignment", "maximum width", "margins", "right to left"})
    QTest::newRow(change) << QString::fromLatin1(change) << false;
  QTest::newRow("selectable, text") << QStringLiteral("text") << true;
  QTest::newRow("selectable, window width") << QStringLiteral("window width") << true;
}

void StyledLabelTest::keptHintsAndLinesFollowWhatChangesThem() {
  QFETCH(QString, change);
  QFETCH(bool, selectable);
  const LabelSetup before{.selectable = selectable};
  LabelSetup after = before;
  if (change == QLatin1String("text")) after.text = QStringLiteral("Users: anvik (agent), borel (approver).");
  if (change == QLatin1String("font")) after.pixelSize = 17;
  if (change == QLatin1String("window width")) after.windowWidth = 200;
  if (change == QLatin1String("alignment")) after.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  if (change == QLatin1String("maximum width")) after.maximumWidth = 150;
  if (change == QLatin1String("margins")) after.margins = QMargins(40, 0, 40, 0);
  if (change == QLatin1String("right to left")) after.direction = Qt::RightToLeft;

  const std::unique_ptr<QWidget> window = labelWindow(before);
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  auto* label = window->findChild<StyledLabel*>(QStringLiteral("label"));
  // Measured and drawn once, so that every kept result is in place.
  const QSize hintBefore = label->sizeHint();
  const QSize minimumBefore = label->minimumSizeHint();
  const QImage pictureBefore = label->grab().toImage();
  QVERIFY(ink(pictureBefore) > 0);

  if (change == QLatin1String("text")) label->setStyledText(after.text);
  if (change == QLatin1String("font")) {
    QFont font = label->font();
    font.setPixelSize(after.pixelSize);
    label->setFont(font);
  }
  if (change == QLatin1String("window width")) window->resize(after.windowWidth, 400);
  if (change == QLatin1String("alignment")) label->setAlignment(after.alignment);
  if (change == QLatin1String("maximum width")) label->setMaximumWidth(after.maximumWidth);
  if (change == QLatin1String("margins")) label->setContentsMargins(after.margins);
  if (change == QLatin1String("right to left")) window->setLayoutDirection(after.direction);
  settle();

  const std::unique_ptr<QWidget> freshWindow = labelWindow(after);
  QVERIFY(QTest::qWaitForWindowExposed(freshWindow.get()));
  settle();
  auto* fresh = freshWindow->findChild<StyledLabel*>(QStringLiteral("label"));
  QCOMPARE(label->font(), fresh->font());
  QCOMPARE(label->sizeHint(), fresh->sizeHint());
  QCOMPARE(label->minimumSizeHint(), fresh->minimumSizeHint());
  QCOMPARE(label->size(), fresh->size());
  QCOMPARE(label->heightForWidth(label->width()), fresh->heightForWidth(fresh->width()));
  const QImage picture = label->grab().toImage();
  QVERIFY2(picture == fresh->grab().toImage(), "the label should draw what a fresh one draws");
  // The change moved something, or the comparison shows nothing.
  QVERIFY(picture != pictureBefore || label->sizeHint() != hintBefore ||
          label->minimumSizeHint() != minimumBefore);
}

// A wrapping label asks for no more width than its widest word, as a word-wrapped QLabel does, and
// never for more than about a dozen characters, since it breaks a longer word anywhere; it is as high
// as its text on one line per paragraph.
void StyledLabelTest::narrowsToItsWidestWordOrADozenCharacters_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("selectable");
  const QString shortWords = QStringLiteral("Sign in to see the devices");
  const QString longWord = QStringLiteral("Hash ") + QStringLiteral("0123456789abcdef").repeated(3);
  QTest::newRow("short words") << shortWords << false;
  QTest::newRow("short words, selectable") << shortWords << true;
  QTest::newRow("a long word") << longWord << false;
  QTest::newRow("two paragraphs") << shortWords + QLatin1Char('\n') + QStringLiteral("and the pairings")
                                  << false;
}

void StyledLabelTest::narrowsToItsWidestWordOrADozenCharacters() {
  QFETCH(QString, text);
  QFETCH(bool, selectable);
  StyledLabel label(text, {.role = TextRole::Footnote, .wrap = true});
  if (selectable) label.setTextInteractionFlags(Qt::TextSelectableByMouse);
  QLabel plain(text);
  plain.setFont(label.font());
  plain.setWordWrap(true);
  const QSize words = plain.minimumSizeHint();
  const int dozen = label.fontMetrics().averageCharWidth() * 12;
  const QSize minimum = label.minimumSizeHint();
  QVERIFY2(
      qAbs(minimum.width() - qMin(words.width(), dozen)) <= 1,
      qPrintable(
          QStringLiteral("%1 against word %2, dozen %3").arg(minimum.width()).arg(words.width()).arg(dozen)));
  QVERIFY2(qAbs(minimum.height() - words.height()) <= 1,
           qPrintable(QStringLiteral("%1 against %2").arg(minimum.height()).arg(words.height())));
  // At that width every character is still drawn.
  QVERIFY(label.heightForWidth(minimum.width()) >= minimum.height());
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

void StyledLabelTest::shownLabelPaintsOnlyWhenItChanges_data() {
  QTest::addColumn<bool>("selectable");
  QTest::addColumn<bool>("wrap");
  QTest::newRow("wrapped") << false << true;
  QTest::newRow("selectable, wrapped") << true << true;
  QTest::newRow("selectable, one line") << true << false;
}

// A paint once asked the selectable label's document for its height, and that layout asked for
// the next paint: the label repainted itself without end.
void StyledLabelTest::shownLabelPaintsOnlyWhenItChanges() {
  QFETCH(bool, selectable);
  QFETCH(bool, wrap);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new StyledLabel(QStringLiteral("Unknown device ") + QString(120, QLatin1Char('w')),
                                {.role = TextRole::Error, .wrap = wrap});
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);
  layout->addStretch(1);
  window.resize(400, 600);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  PaintCount count(label);
  // Waits for a tenth of a second without a paint of the label, for at most one second.
  const auto rests = [&count] {
    for (int turn = 0; turn < 10; ++turn) {
      count.paints = 0;
      QTest::qWait(100);
      if (count.paints == 0) return true;
    }
    return false;
  };
  QVERIFY(rests());

  // Each change paints it again and then it rests.
  for (int change = 0; change < 3; ++change) {
    count.paints = 0;
    if (change == 0)
      label->setStyledText(QStringLiteral("Unknown operator ") + QString(160, QLatin1Char('v')));
    if (change == 1) window.resize(300, 600);
    if (change == 2) QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::qWait(20);
    if (change < 2) QVERIFY(count.paints > 0);
    QVERIFY2(rests(), qPrintable(QStringLiteral("change %1").arg(change)));
  }
}

// The label draws its lines itself while the document QLabel keeps picks the characters under the
// mouse: both must break the text in the same places, and the selection shows where it was made.
void StyledLabelTest::dragSelectsTheLineDrawnUnderIt() {
  QWidget window;
  window.setPalette(AppPalette::light());
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(20, 16, 20, 16);
  const QString hash = QStringLiteral("0123456789abcdef").repeated(4);
  const QString text = QStringLiteral("Hash ") + hash + QStringLiteral(" of ") + hash;
  auto* label = new StyledLabel(text, {.role = TextRole::Mono, .wrap = true});
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);
  layout->addStretch(1);
  window.resize(300, 600);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // The lines as drawn: the text laid out at the label's width, breaking inside words.
  QTextLayout lines(text, label->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  lines.setTextOption(option);
  lines.beginLayout();
  qreal bottom = 0;
  for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
    line.setLineWidth(label->contentsRect().width());
    line.setPosition(QPointF(0, bottom));
    bottom += line.height();
  }
  lines.endLayout();
  QVERIFY(lines.lineCount() >= 3);
  const QTextLine second = lines.lineAt(1);
  const int middle = int((label->height() - bottom) / 2 + second.y() + second.height() / 2);

  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, middle));
  QTest::mouseMove(label, QPoint(label->width() / 2, middle));
  QTest::mouseMove(label, QPoint(label->width() - 1, middle));
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, middle));
  const QString drawn = text.mid(second.textStart(), second.textLength());
  // A line that breaks inside a word ends where the next begins, so a drag past its end stops
  // before its last character.
  const QString selected = label->selectedText();
  QVERIFY2(drawn.startsWith(selected) && selected.size() >= drawn.trimmed().size() - 1,
           qPrintable(selected + QStringLiteral(" of ") + drawn));

  // The highlight covers that line and not the first.
  const QImage picture = label->grab().toImage();
  const QColor highlight =
      label->palette().color(label->hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
  const auto highlighted = [&](int y) {
    int n = 0;
    for (int x = 0; x < picture.width(); ++x) n += QColor(picture.pixel(x, y)) == highlight ? 1 : 0;
    return n;
  };
  const int firstMiddle = middle - int(second.y() - lines.lineAt(0).y());
  QVERIFY(highlighted(middle) > picture.width() / 4);
  QCOMPARE(highlighted(firstMiddle), 0);
}

QTEST_MAIN(StyledLabelTest)
#include "styled_label_test.moc"
