// kit_gallery [--dark] [--size WxH] [--toast] [--tab N] [--scroll PIXELS] [--shot FILE]
// Shows every control of the UI kit. With --tab it presses Tab N times (and prints where the focus
// went), with --shot it saves the window to FILE and exits.

#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/form_group.h"
#include "ui/controls/frozen_banner.h"
#include "ui/controls/hairline.h"
#include "ui/controls/hint.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/kv.h"
#include "ui/controls/large_title.h"
#include "ui/controls/mono.h"
#include "ui/controls/notice.h"
#include "ui/controls/page_body.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/refreshable_scroll.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/section.h"
#include "ui/controls/segments.h"
#include "ui/controls/selectable.h"
#include "ui/controls/show_toast.h"
#include "ui/controls/simple_table.h"
#include "ui/controls/strip_banner.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/switch_row.h"
#include "ui/controls/text_action.h"
#include "ui/controls/tile_group.h"
#include "ui/controls/toast_host.h"
#include "ui/controls/tone_chip.h"

namespace {

// Lays its widgets out left to right and starts a new line where the next one does not fit, so
// that rows of buttons and chips keep their full labels in a narrow window.
class FlowLayout final : public QLayout {
 public:
  // Margins are zeroed because arrange() works on the bare rectangle and does not subtract any;
  // passing the parent makes this the holder's layout at once.
  explicit FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
  }
  // QLayout leaves the deletion of its items to the subclass. takeAt(0) returns null once the list
  // is empty, which ends the loop. This frees the layout items, while the widgets belong to their
  // parent widget.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  // addWidget() wraps the widget in a layout item and hands it over here, so the layout owns what
  // it appends.
  void addItem(QLayoutItem* item) override { m_items.append(item); }
  int count() const override { return int(m_items.size()); }
  // Qt walks a layout until itemAt() returns null, and QList::value gives null for an index
  // outside the list, so no range check is needed.
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  // QList::takeAt requires a valid index, hence the check before it. The item leaves the list and
  // the caller must delete it.
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  // Makes the enclosing layout ask heightForWidth(), since the height depends on how many lines
  // the width forces.
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the same walk that setGeometry() uses, so the promised height and the real
  // placement cannot drift apart.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  // The base class records the rectangle that geometry() reports; the items are then placed inside
  // it.
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }
  // Prefers everything on a single line: two items 100 and 60 wide with spacing 8 ask for 168, and
  // the height is that of the tallest.
  QSize sizeHint() const override {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
      // Spacing is added once some width has been counted, so there is none before the first item.
      width += item->sizeHint().width() + (width > 0 ? m_spacing : 0);
      height = qMax(height, item->sizeHint().height());
    }
    return {width, height};
  }
  // The largest minimum width and height among the items, not their sum: the window may shrink
  // until each line holds one widget.
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    return size;
  }

 private:
  // Walks the items once and returns the height they need; with place false nothing is moved.
  // Width 200, spacing 8 and three items of 90x30: the first two start at x 0 and 98, the third
  // would end at 286, so it goes to y 38 and the result is 68.
  int arrange(const QRect& rect, bool place) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
      // An item wider than the whole line is narrowed to it instead of running out of the holder;
      // the height is in effect left alone.
      QSize size = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
      // QRect::right() is x + width - 1, so adding 1 gives the real edge and an item ending
      // exactly there stays on the line. The first test keeps the first item of a line from
      // starting another one.
      if (x > rect.x() && x + size.width() > rect.right() + 1) {
        x = rect.x();
        y += lineHeight + m_spacing;
        lineHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + m_spacing;
      // The tallest item so far decides where the next line begins; it is reset to 0 at each wrap.
      lineHeight = qMax(lineHeight, size.height());
    }
    // The last line adds its height without spacing after it, and an empty layout comes out as 0.
    return y + lineHeight - rect.y();
  }

  // Owned here, in the order they were added, which is also the order on screen.
  QList<QLayoutItem*> m_items;
  int m_spacing;
};

// The holder has no parent yet; whoever adds it to a layout takes it over. addWidget() makes the
// holder the parent of the widgets, so one deletion frees the whole row.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* holder = new QWidget;
  auto* layout = new FlowLayout(holder, spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return holder;
}

// The vertical counterpart of row(), often used to stack several rows. Its margins are cleared
// because a QVBoxLayout otherwise takes the style's own, which would indent nested columns.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return holder;
}

// Covers each tone with and without an icon where the kit is likely to be used that way, and one
// chip with a hint.
QWidget* chips() {
  return column({
      row({new ToneChip({.label = "ACTIVE", .tone = "good"}),
           new ToneChip({.label = "PENDING",
                         .tone = "warn",
                         .icon = IconGlyph::CloudUpload,
                         .hint = "push pending, 1 attempt(s)"}),
           new ToneChip({.label = "REVOKED", .tone = "bad"})}),
      row({new ToneChip({.label = "info", .tone = "info", .icon = IconGlyph::Info}),
           new ToneChip({.label = "gold +sports", .tone = "neutral", .icon = IconGlyph::Inventory}),
           new ToneChip({.label = "regional", .tone = "warn", .icon = IconGlyph::Speed})}),
  });
}

// The context is the widget the toasts are shown on. The callbacks hold it through a QPointer,
// which turns null when the widget is destroyed, so a late press does nothing.
QWidget* buttons(QWidget* context) {
  QPointer<QWidget> guard(context);
  // Created before the Save button because that button's callback captures this pointer.
  auto* busy = new PrimaryButton({.label = "Activate", .onPressed = [] {}, .icon = IconGlyph::Check});
  // Pressing Save flips the busy state of its neighbour: the first press sets it, the second
  // clears it, so both looks can be seen without real work.
  auto* primary =
      new PrimaryButton({.label = "Save", .onPressed = [busy] { busy->setBusy(!busy->isBusy()); }});
  auto* toastButton = new SecondaryButton({.label = "Show toast",
                                           .onPressed =
                                               [guard] {
                                                 if (guard) showToast(guard, "Device dev-0042 suspended");
                                               },
                                           .icon = IconGlyph::Info});
  // The error variant also carries an action button; its callback is empty because there is
  // nothing to retry here.
  auto* errorButton =
      new SecondaryButton({.label = "Error toast",
                           .onPressed =
                               [guard] {
                                 if (guard)
                                   showToast(guard, "PERMISSION_DENIED: the approver role is needed",
                                             {.error = true, .actionLabel = "Retry", .onAction = [] {}});
                               },
                           .destructive = true});
  // Several controls are given no onPressed on purpose, to show how they look without an action
  // beside those that have one.
  return column({
      row({primary, busy, new PrimaryButton({.label = "Revoke", .onPressed = [] {}, .destructive = true})}),
      row({toastButton, errorButton, new SecondaryButton({.label = "No action", .icon = IconGlyph::Block})}),
      row({new PrimaryButton({.label = "Disabled (no action)"}),
           new TextAction({.label = "Open device", .icon = IconGlyph::OpenInNew, .onPressed = [] {}}),
           new IconAction({.icon = IconGlyph::Refresh, .hint = "Reload", .onPressed = [] {}}),
           new IconAction({.icon = IconGlyph::Delete, .hint = "No action"})}),
      new PrimaryButton({.label = "Expanded busy button", .onPressed = [] {}, .busy = true, .expand = true}),
  });
}

QWidget* toggles() {
  // Controls show the value they are given; the owner keeps the value and hands the new one back.
  auto* pills = new QWidget;
  // Built by hand instead of through row(), because the pills are created in a loop and row()
  // takes a fixed list.
  auto* pillRow = new FlowLayout(pills, 8);
  // The first entry spells out std::pair so that the loop has a type to deduce; the braced entries
  // after it are converted to that type.
  for (const auto& [label, selected] : {std::pair{"sports", true}, {"movies", false}, {"kids", false}}) {
    auto* pill = new PillToggle({.label = label, .selected = selected});
    // Attached after construction because the callback must refer to the pill itself, which does
    // not exist while its options are being written.
    pill->setOnChanged([pill](bool value) { pill->setSelected(value); });
    pillRow->addWidget(pill);
  }
  // These segments are identified by ints and the next ones by strings. The callbacks pass the
  // QVariant back unchanged, so the same handling serves both.
  auto* filter = new Segments(
      {.segments = {{1, "All"}, {2, "Active"}, {3, "Suspended"}, {4, "Revoked"}}, .selected = 2});
  filter->setOnChanged([filter](const QVariant& value) { filter->setSelected(value); });
  auto* period = new Segments(
      {.segments = {{QString("day"), "Day"}, {QString("week"), "Week"}, {QString("month"), "Month"}},
       .selected = QString("week")});
  period->setOnChanged([period](const QVariant& value) { period->setSelected(value); });
  return column({pills, row({filter}), row({period})});
}

// Shows two groups stacked with no extra spacing: one of plain and switch tiles, the other mixing
// exclusive choices with independent checks.
QWidget* tiles() {
  auto* group = new TileGroup({.header = "Fake controls"});
  auto* switchRow = new SwitchRow(
      {.title = "Gateway offline (D5)",
       .subtitle = "Pending pairings go stale; writes stay PENDING until the gateway returns."});
  switchRow->setOnChanged([switchRow](bool value) { switchRow->setValue(value); });
  group->addTile(switchRow);
  group->addTile(
      new AppTile({.title = "Service mode normal",
                   .subtitle = "Freeze and unfreeze are two-person actions in the owner's console.",
                   .leadingIcon = IconGlyph::CheckCircle}));
  group->addTile(new AppTile({.title = "Open devices", .leadingIcon = IconGlyph::Tv, .onTap = [] {}}));
  // It has an onTap, so what switches it off is the enabled flag and not a missing action.
  group->addTile(new AppTile({.title = "Disabled tile",
                              .subtitle = "faded, no action",
                              .leadingIcon = IconGlyph::Lock,
                              .onTap = [] {},
                              .enabled = false}));
  group->addTile(new AppTile({.title = "Tap without chevron", .onTap = [] {}, .chevron = false}));
  auto* choices = new TileGroup({.header = "Base package"});
  // Both rows start with the group value gold, which equals the second row's own value, so that
  // one is the current choice.
  auto* a = new ChoiceRow({.value = "basic", .groupValue = "gold", .title = "basic"});
  auto* b =
      new ChoiceRow({.value = "gold", .groupValue = "gold", .title = "gold", .subtitle = "120 channels"});
  // Each row compares its own value with a group value it stores, so a selection must be told to
  // both. After picking basic both hold basic; updating just the tapped row would leave gold
  // marked as well.
  for (ChoiceRow* choice : {a, b}) {
    choice->setOnSelected([a, b](const QVariant& value) {
      a->setGroupValue(value);
      b->setGroupValue(value);
    });
    choices->addTile(choice);
  }
  // Unlike the choices above, each check row updates itself alone, so any combination is possible.
  for (const auto& [title, value] : {std::pair{"sports add-on", true}, {"movies add-on", false}}) {
    auto* check = new CheckRow({.title = title, .value = value});
    check->setOnChanged([check](bool checked) { check->setValue(checked); });
    choices->addTile(check);
  }
  return column({group, choices}, 0);
}

// The fields register with the form they are given, and the button at the end runs the form's
// validation. A validator returns an empty string to accept the text and the error message to
// refuse it.
QWidget* fields(FormGroup* form) {
  auto* operatorField = new AppTextField(
      {.key = "signin-operator",
       .label = "Operator",
       .placeholder = "demo-a",
       .prefixIcon = IconGlyph::Business,
       .validator =
           [](const QString& t) { return t.trimmed().isEmpty() ? QString("Enter the operator") : QString(); },
       .form = form});
  // Has no validator, so this field adds no message of its own; it is prefilled to show the
  // obscured text.
  auto* password = new AppTextField({.key = "signin-password",
                                     .label = "Password",
                                     .text = "secret",
                                     .prefixIcon = IconGlyph::Lock,
                                     .obscure = true,
                                     .form = form});
  // The rule is the length: 12345 gets the message, 123456 gives the empty string that means
  // accepted.
  auto* code = new AppTextField(
      {.key = "signin-totp",
       .label = "Code",
       .placeholder = "123456",
       .prefixIcon = IconGlyph::Pin,
       .validator =
           [](const QString& t) { return t.size() == 6 ? QString() : QString("Enter the six-digit code"); },
       .monospace = true,
       .form = form});
  // An operator name is one long word; its error line must wrap inside it rather than be cut off.
  auto* unknown = new AppTextField(
      {.key = "unknown-operator",
       .label = "Operator (unknown)",
       .text = QString(240, QLatin1Char('x')),
       .prefixIcon = IconGlyph::Business,
       .validator = [](const QString& t) { return QStringLiteral("Unknown operator \"%1\".").arg(t); },
       .form = form});
  return column({operatorField, password, code, unknown,
                 row({new PrimaryButton({.label = "Validate", .onPressed = [form] { form->validate(); }})})},
                12);
}

// The values go from 0 to 1.5, with the last beyond 1 to show what the ring does with an excess.
// Colours are given as functions of AppColors, so they are picked from the palette's set and not
// fixed here.
QWidget* rings() {
  return row({new ProgressRing({.value = 0}), new ProgressRing({.value = 0.35}),
              new ProgressRing({.value = 0.8,
                                .color = [](const AppColors& c) { return c.warning; },
                                .centerIcon = IconGlyph::Timer}),
              new ProgressRing({.value = 1.5,
                                .color = [](const AppColors& c) { return c.success; },
                                .centerIcon = IconGlyph::Check})},
             14);
}

// Cells are widgets, so a row can mix monospaced text, plain text and chips. Each row needs one
// cell per column, in the order of the headings.
QWidget* table() {
  QList<QList<QWidget*>> rows;
  const QList<QStringList> data = {{"dev-0001", "Living room", "gold", "3"},
                                   {"dev-0002", "Kitchen TV with a long label", "basic +sports", "12"},
                                   {"dev-0003", "Bedroom", "basic", "0"}};
  for (const QStringList& cells : data)
    rows.append({new Mono(cells[0]), SimpleTable::textCell(cells[1]), new ToneChip({.label = cells[2]}),
                 SimpleTable::textCell(cells[3])});
  // Columns count from 0, so 3 is Attempts, the column of numbers.
  return new SimpleTable(
      {.columns = {"Device", "Label", "Packages", "Attempts"}, .rows = rows, .rightAligned = {3}});
}

// Puts a whole page inside a card as a preview. The card's padding is zero so that the page
// reaches the card's edges.
QWidget* pushedPage() {
  auto* body = new PageBody(520);
  body->addWidget(new KV("Device", "dev-0042", true));
  body->addWidget(new KV("Label", "Living room"));
  auto* page = new PushedPage(
      {.title = "dev-0042 · Living room",
       .previousTitle = "Devices",
       .trailing = new IconAction({.icon = IconGlyph::Refresh, .hint = "Reload", .onPressed = [] {}}),
       .body = body});
  // A fixed height keeps the preview small, whatever height the page would ask for by itself.
  page->setFixedHeight(170);
  return new AppCard({.child = page, .padding = QMargins(0, 0, 0, 0)});
}

// Builds the scrolling body first, then the scroll area around it, then the frame with the banners
// above. The host is where toasts appear and the form collects the fields; both belong to main().
QWidget* buildPage(ToastHost* host, FormGroup* form) {
  auto* body = new PageBody(820);
  // Created without an action because the scroll area it must refresh is made further down; the
  // action is attached there.
  auto* refresh = new IconAction({.icon = IconGlyph::Refresh, .hint = "Reload"});
  body->addWidget(new LargeTitle({.title = "Kit gallery",
                                  .subtitle = "Every control of the UI kit, in the palette in use.",
                                  .trailing = {refresh}}));
  body->addWidget(new Notice("Gateway offline: pushes stay pending", IconGlyph::WifiOff, "warn"));
  body->addWidget(
      new Notice("Approval required: this write came back as a proposal", IconGlyph::NoEntry, "bad"));
  body->addWidget(new Section(
      "Chips", chips(),
      new TextAction({.label = "Open device", .icon = IconGlyph::OpenInNew, .onPressed = [] {}})));
  body->addWidget(new Section("Buttons", buttons(host)));
  body->addWidget(new Section("Toggles", toggles()));
  body->addWidget(tiles());
  body->addWidget(new Section(
      "Key and value",
      column({new KV("Account", "acc-1001"), new KV("Journal head", "9f2c41d0a7e3b5c86d14e2f07a9b3c5d", true),
              new KV("Note",
                     "A longer value that wraps onto a second line when the "
                     "column is narrow, top-aligned with its key."),
              new Hairline(),
              row({new StyledLabel("Hint on a chip:", {.role = TextRole::Footnote}),
                   Hint::wrap(new ToneChip({.label = "hover me", .tone = "info"}),
                              "A tooltip with the hint text")})},
             4)));
  body->addWidget(new Section("Form", fields(form)));
  body->addWidget(new Section("Progress", rings()));
  body->addWidget(new Section("Table", table()));
  body->addWidget(new Section("Pushed page", pushedPage()));
  // The host is captured as a plain pointer: it lives on main()'s stack until the event loop has
  // ended, so it exists whenever the card can be tapped.
  body->addWidget(new AppCard({.child = new StyledLabel("A tappable card", {.role = TextRole::Headline}),
                               .onTap = [host] { showToast(host, "Card tapped"); }}));

  // There is nothing to load, so a refresh just reports that it is finished after 1.5 seconds,
  // long enough to see the indicator.
  auto* scroll = new RefreshableScroll(
      body, [](RefreshableScroll::Finished finished) { QTimer::singleShot(1500, qApp, finished); });
  // Connects the title's reload button to the same refresh, so both ways in run the same callback.
  refresh->setAction([scroll] { scroll->refresh(); });

  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The colours are constants and not palette entries, so this strip looks the same in the light
  // and the dark gallery.
  layout->addWidget(
      new StripBanner({.text = "FAKE BACKEND — no server. Everything on this screen is simulated in memory.",
                       .background = QColor::fromRgba(0xFFFFB300),
                       .foreground = QColor::fromRgba(0xFF3E2700),
                       .icon = IconGlyph::Flask}));
  layout->addWidget(new FrozenBanner);
  // The stretch of 1 gives the scroll area all the height the banners leave. The banners stay
  // outside it and so do not scroll away.
  layout->addWidget(new Selectable(scroll), 1);
  return frame;
}

}  // namespace

// The window is built and shown first, and the options that act on it run from timers in a fixed
// order: scrolling at 50 ms, Tab presses at 200 ms, the picture at 600 ms. One run may combine
// them, and the picture then shows the result of the others.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Fusion is drawn by Qt and follows the application palette, where native styles may ignore
  // parts of it, so pictures from different desktops are comparable.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark palette."));
  const QCommandLineOption shot(QStringLiteral("shot"), QStringLiteral("Save the window to FILE and exit."),
                                QStringLiteral("FILE"));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size, WxH."),
                                QStringLiteral("WxH"), QStringLiteral("900x1400"));
  const QCommandLineOption toast(QStringLiteral("toast"), QStringLiteral("Show an error toast at start."));
  const QCommandLineOption scroll(QStringLiteral("scroll"), QStringLiteral("Scroll down by PIXELS."),
                                  QStringLiteral("PIXELS"), QStringLiteral("0"));
  const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("Press Tab N times after start."),
                               QStringLiteral("N"), QStringLiteral("0"));
  parser.addOptions({dark, shot, size, toast, scroll, tab});
  // Prints a message and exits by itself for --help and for unknown options, so the code below
  // sees a valid command line.
  parser.process(app);

  // Set before any widget is created, so the controls are built with the right colours from the
  // start.
  QApplication::setPalette(parser.isSet(dark) ? AppPalette::dark() : AppPalette::light());

  // Owned by the application object, which is declared before the host and so destroyed after it;
  // the form is still there while the window is torn down.
  auto* form = new FormGroup(&app);
  ToastHost host;
  host.setWindowTitle(QStringLiteral("Orvel kit gallery"));
  host.setContent(buildPage(&host, form));
  // Each part falls back on its own, because value() gives an empty string for a missing part and
  // toInt() gives 0 for what is not a number: 1200 becomes 1200x1400, x700 becomes 900x700 and abc
  // becomes 900x1400.
  const QStringList wh = parser.value(size).split(QLatin1Char('x'));
  host.resize(wh.value(0).toInt() > 0 ? wh.value(0).toInt() : 900,
              wh.value(1).toInt() > 0 ? wh.value(1).toInt() : 1400);
  host.show();
  // Validates the form as well, so that the fields' error lines can be seen together with the
  // error toast.
  if (parser.isSet(toast)) {
    form->validate();
    showToast(&host, QStringLiteral("FAILED_PRECONDITION: the service is frozen; every write is refused"),
              {.error = true, .actionLabel = QStringLiteral("Details"), .onAction = [] {}});
  }
  // Text that is not a number reads as 0 and is ignored like the default.
  if (const int pixels = parser.value(scroll).toInt(); pixels > 0) {
    // The delay lets the first layout happen: until then the scroll bar has no range, and
    // setValue() would clamp the position to it. For the same reason a value past the end stops at
    // the bottom.
    if (auto* area = host.findChild<RefreshableScroll*>())
      QTimer::singleShot(50, area, [area, pixels] { area->verticalScrollBar()->setValue(pixels); });
  }
  if (const int presses = parser.value(tab).toInt(); presses > 0) {
    // Waits until the window is up and can hold the focus. With the host as the context object the
    // timer is dropped if the host goes away.
    QTimer::singleShot(200, &host, [&host, presses] {
      for (int i = 0; i < presses; ++i) {
        // Looked up again for each press because the previous one may have moved the focus; if
        // nothing has it, the window itself gets the key.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &host;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // sendEvent() delivers the key before it returns, so the focus read next is already the
        // result of this press. It does not take ownership, so the event may live on the stack.
        QApplication::sendEvent(target, &press);
        QWidget* focused = QApplication::focusWidget();
        // Identifies the widget by class and accessible name, falling back to the object name when
        // the accessible one is empty.
        const QString name = focused ? QString::fromLatin1(focused->metaObject()->className()) +
                                           QLatin1Char(' ') +
                                           (focused->accessibleName().isEmpty() ? focused->objectName()
                                                                                : focused->accessibleName())
                                     : QStringLiteral("(none)");
        fprintf(stdout, "tab %d: %s\n", i + 1, qPrintable(name));
      }
      // Output to a pipe is held in a buffer, and the event loop goes on running; flushing lets a
      // calling script read the lines right away.
      fflush(stdout);
    });
  }
  // Without this option the gallery stays open until the window is closed.
  if (parser.isSet(shot)) {
    const QString file = parser.value(shot);
    // The latest of the timers, so that scrolling, focus changes and the toast are in the picture.
    // quit() then ends exec().
    QTimer::singleShot(600, &host, [&host, file] {
      host.grab().save(file);
      QApplication::quit();
    });
  }
  return app.exec();
}
