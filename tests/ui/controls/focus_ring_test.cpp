/*
 * Checks that keyboard focus is visible on the kit's controls in the light and dark palettes, that
 * focus from a mouse click adds no ring, and that the ring's colours keep enough contrast on
 * strong fills. One shared list describes the controls; the data function turns it into rows of
 * list index and palette, and the test builds the control anew for each row. Visibility is judged
 * from pictures taken before and after the Tab key, so the window must be active and the focus
 * must start on another widget.
 */
#include <functional>

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/segments.h"
#include "ui/controls/simple_table.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/text_action.h"
#include "ui/controls/tick_box.h"
#include "ui/controls/toggle_switch.h"

namespace {

// One focusable control of the kit and the colour of its own surface under the ring (none for
// controls drawn straight on the page).
struct FocusCase {
  const char* name;
  // Called once per test run: the layout makes the page the control's parent, and the page deletes
  // it at the end, so a shared instance would not survive to the next row.
  std::function<QWidget*()> make;
  // Takes the palette's colours as an argument because the fill differs between light and dark.
  // Left empty, it makes the test skip the contrast check against the fill.
  ColorFn fill{};
};

// The list is built once and kept, so an index stored in a data row still names the same case, and
// references into it stay valid, when the test runs.
const QList<FocusCase>& focusCases() {
  static const QList<FocusCase> cases = {
      {"filled button", [] { return new PrimaryButton({.label = "Sign in", .onPressed = [] {}}); },
       [](const AppColors& c) { return c.filledOf; }},
      {"destructive filled button",
       [] { return new PrimaryButton({.label = "Revoke", .onPressed = [] {}, .destructive = true}); },
       [](const AppColors& c) { return c.danger; }},
      {"tinted button", [] { return new SecondaryButton({.label = "Retry", .onPressed = [] {}}); }},
      {"text action",
       [] {
         return new TextAction({.label = "Open device", .icon = IconGlyph::OpenInNew, .onPressed = [] {}});
       }},
      {"icon action",
       [] { return new IconAction({.icon = IconGlyph::Refresh, .hint = "Reload", .onPressed = [] {}}); }},
      {"switch off", [] { return new ToggleSwitch(false); }},
      {"switch on", [] { return new ToggleSwitch(true); }, [](const AppColors& c) { return c.tint; }},
      {"tick box", [] { return new TickBox(false); }},
      {"ticked box", [] { return new TickBox(true); }, [](const AppColors& c) { return c.tint; }},
      {"pill", [] { return new PillToggle({.label = "sports", .onChanged = [](bool) {}}); }},
      {"selected pill",
       [] { return new PillToggle({.label = "sports", .selected = true, .onChanged = [](bool) {}}); },
       [](const AppColors& c) { return c.filledOf; }},
      {"segments",
       [] {
         return new Segments(
             {.segments = {{1, "All"}, {2, "Active"}}, .selected = 1, .onChanged = [](const QVariant&) {}});
       },
       [](const AppColors& c) { return c.dark ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white); }},
      {"tile",
       [] { return new AppTile({.title = "Open devices", .leadingIcon = IconGlyph::Tv, .onTap = [] {}}); }},
      {"switch row", [] { return new SwitchRow({.title = "Gateway offline", .onChanged = [](bool) {}}); }},
      {"check row", [] { return new CheckRow({.title = "sports add-on", .onChanged = [](bool) {}}); }},
      {"choice row",
       [] {
         return new ChoiceRow(
             {.value = "gold", .groupValue = "gold", .onSelected = [](const QVariant&) {}, .title = "gold"});
       }},
      {"table wider than the page",
       [] {
         return new SimpleTable(
             {.columns = {"Device", "Label"},
              .rows = {{SimpleTable::textCell("dev-0002"),
                        SimpleTable::textCell("Kitchen TV with a label far too long for the page")}}});
       }},
      {"tappable card",
       [] { return new AppCard({.child = new StyledLabel("A tappable card"), .onTap = [] {}}); },
       [](const AppColors& c) { return c.card; }},
  };
  return cases;
}

// Whether focus visibly changed a line of pixels to colours that stand out from the given colour: at
// least as many as the control's shorter side. Slight changes (anti-aliasing at rounded corners) do
// not count.
bool focusStandsOut(const QImage& unfocused, const QImage& focused, const QColor& against) {
  // Both pictures must have the same size, since they are compared pixel by pixel at the same
  // coordinates.
  int standingOut = 0;
  for (int y = 0; y < focused.height(); ++y) {
    for (int x = 0; x < focused.width(); ++x) {
      const QColor before(unfocused.pixel(x, y));
      const QColor after(focused.pixel(x, y));
      // Two conditions for each pixel: it must differ clearly from what was there before, and its
      // new colour must contrast with the given one. A pixel that already stood out before focus
      // is not counted unless focus changed it.
      if (FocusRing::contrast(before, after) >= 1.5 && FocusRing::contrast(after, against) >= 3.0)
        ++standingOut;
    }
  }
  // For a control 200 wide and 36 high, at least 36 pixels have to stand out.
  return standingOut >= qMin(focused.width(), focused.height());
}

}  // namespace

class FocusRingTest final : public QObject {
  Q_OBJECT

 private slots:
  void keyboardFocusShowsOnEveryControl_data();
  void keyboardFocusShowsOnEveryControl();
  void clickFocusShowsNoRing();
  void ringColourOnTintFills_data();
  void ringColourOnTintFills();
};

void FocusRingTest::keyboardFocusShowsOnEveryControl_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<bool>("dark");
  for (int i = 0; i < focusCases().size(); ++i) {
    for (const bool dark : {false, true}) {
      // Each control gets two rows; the first control gives "filled button, light" with index 0
      // and dark false, and "filled button, dark" with index 0 and dark true.
      QTest::addRow("%s, %s", focusCases()[i].name, dark ? "dark" : "light") << i << dark;
    }
  }
}

void FocusRingTest::keyboardFocusShowsOnEveryControl() {
  QFETCH(int, index);
  QFETCH(bool, dark);
  const FocusCase& focusCase = focusCases()[index];

  QWidget page;
  // Child widgets inherit this palette, so the control added below is drawn in the scheme under
  // test.
  page.setPalette(dark ? AppPalette::dark() : AppPalette::light());
  page.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(12, 12, 12, 12);
  // Takes the focus that comes with the window, so that the control's focus comes from Tab.
  auto* before = new QWidget;
  before->setFocusPolicy(Qt::StrongFocus);
  before->setFixedSize(10, 10);
  layout->addWidget(before);
  QWidget* control = focusCase.make();
  layout->addWidget(control);
  page.resize(360, page.sizeHint().height());
  page.show();
  // A widget gets keyboard focus only while its window is active, so activation is requested and
  // awaited before the focus is moved.
  QApplication::setActiveWindow(&page);
  QVERIFY(QTest::qWaitForWindowActive(&page));
  before->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(before->hasFocus());

  // The geometry is in the page's coordinates, which is what grabbing from the page expects.
  // Taking the picture from the page shows the control over the page's background, the colour used
  // for the first contrast check.
  const QRect area = control->geometry();
  const QImage unfocused = page.grab(area).toImage();
  QTest::keyClick(&page, Qt::Key_Tab);
  QWidget* focused = QApplication::focusWidget();
  // Composite controls may pass the focus to a widget inside them, so a descendant of the control
  // counts as well.
  QVERIFY(focused && (focused == control || control->isAncestorOf(focused)));
  // Controls under a graphics effect repaint from the event loop.
  QImage withFocus;
  // Every retry takes a new picture, and the one that finally differs stays in withFocus for the
  // checks below.
  QTRY_VERIFY2((withFocus = page.grab(area).toImage()) != unfocused,
               "keyboard focus changes nothing on screen");
  // The same pair of pictures is tested against the page and, where the case names a fill, against
  // that fill too: a ring may be clear on one and vanish on the other.
  const AppColors colors = AppColors::of(control);
  QVERIFY2(focusStandsOut(unfocused, withFocus, colors.background),
           "the focus ring does not stand out from the page");
  if (focusCase.fill) {
    QVERIFY2(focusStandsOut(unfocused, withFocus, focusCase.fill(colors)),
             "the focus ring does not stand out from the control's fill");
  }
}

void FocusRingTest::clickFocusShowsNoRing() {
  QWidget page;
  page.setPalette(AppPalette::light());
  page.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&page);
  auto* before = new QWidget;
  before->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(before);
  auto* button = new SecondaryButton({.label = "Retry", .onPressed = [] {}});
  layout->addWidget(button);
  page.show();
  QApplication::setActiveWindow(&page);
  QVERIFY(QTest::qWaitForWindowActive(&page));
  // Parks the focus elsewhere, so that the first picture shows the button without it.
  before->setFocus(Qt::OtherFocusReason);
  // Hovering alone changes the look, so both pictures are taken with the pointer on the button.
  QTest::mouseMove(button, QPoint(5, 5));
  const QImage unfocused = button->grab().toImage();
  // Gives the focus the reason a click would give it, without pressing the button, whose pressed
  // look could alter the picture.
  button->setFocus(Qt::MouseFocusReason);
  // Without this check the pictures would also match if the button had never received the focus.
  QVERIFY(button->hasFocus());
  QCOMPARE(button->grab().toImage(), unfocused);
}

void FocusRingTest::ringColourOnTintFills_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light") << false;
  QTest::newRow("dark") << true;
}

void FocusRingTest::ringColourOnTintFills() {
  QFETCH(bool, dark);
  const AppColors colors = AppColors::forPalette(dark ? AppPalette::dark() : AppPalette::light());
  // On the page and on faint fills the ring keeps the tint.
  QCOMPARE(FocusRing::ringColor(colors, Qt::transparent), colors.tint);
  // A fill in the tint itself would swallow a tint ring; the ring and its halo stand out from it.
  for (const QColor& fill : {colors.tint, colors.filledOf, colors.danger}) {
    const QColor ring = FocusRing::ringColor(colors, fill);
    const QColor halo = FocusRing::haloColor(colors, fill);
    // One of the two colours is enough: with a ring at 1.8 and a halo at 4.0 against the fill, the
    // best is 4.0 and passes. An invalid halo colour counts as 0, which leaves the ring to pass
    // alone.
    const qreal best =
        qMax(FocusRing::contrast(ring, fill), halo.isValid() ? FocusRing::contrast(halo, fill) : 0);
    QVERIFY2(best >= 3.0, qPrintable(fill.name()));
    // Against the page the ring must pass by itself; the halo does not count here.
    QVERIFY(FocusRing::contrast(ring, colors.background) >= 3.0);
  }
}

QTEST_MAIN(FocusRingTest)
#include "focus_ring_test.moc"
