#include "ui/screens/common/alert_dialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/common/dialog_fit.h"

namespace {

constexpr int kWidth = 440;
constexpr int kMarginH = 24;
// Room for the title, the actions, the margins and the window's frame.
constexpr int kChromeHeight = 220;
constexpr int kMinContentHeight = 160;

}  // namespace

AlertDialog::AlertDialog(const Options& options, QWidget* parent) : QDialog(parent) {
  setWindowTitle(options.title);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMarginH, 22, kMarginH, 20);
  layout->setSpacing(14);

  if (options.icon != IconGlyph::None)
    layout->addWidget(new IconView(options.icon, 28, [](const AppColors& c) { return c.tint; }), 0,
                      Qt::AlignHCenter);
  auto* title = new StyledLabel(options.title,
                                StyledLabel::Options{.role = TextRole::Title, .pixelSize = 18, .wrap = true});
  title->setObjectName(QStringLiteral("dialog-title"));
  if (options.icon != IconGlyph::None) title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);

  // The content scrolls only when it is taller than the screen leaves room for, so that the actions
  // stay reachable whatever the service sends.
  m_content = new QWidget;
  m_content->setAutoFillBackground(false);
  m_content->installEventFilter(this);
  m_body = new QVBoxLayout(m_content);
  m_body->setContentsMargins(0, 0, 0, 0);
  m_body->setSpacing(12);
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("dialog-content"));
  m_scroll->setWidget(m_content);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  layout->addWidget(m_scroll);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  if (!options.cancelKey.isEmpty()) {
    auto* cancel = new SecondaryButton(
        SecondaryButton::Options{.label = QStringLiteral("Cancel"), .onPressed = [this] { reject(); }});
    cancel->setObjectName(options.cancelKey);
    actions->addWidget(cancel);
  }
  m_confirm = new PrimaryButton(PrimaryButton::Options{
      .label = options.confirmLabel, .onPressed = [this] { confirm(); }, .destructive = options.destructive});
  m_confirm->setObjectName(options.confirmKey);
  actions->addWidget(m_confirm);
  layout->addSpacing(4);
  layout->addLayout(actions);

  // A window narrowed while the dialog is open narrows the dialog with it.
  if (parent) parent->window()->installEventFilter(this);
  applyAppearance();
  fitToContent();
}

void AlertDialog::fitToContent() {
  // A fixed width, and the height the content needs at that width: wrapped texts and wrapping
  // rows then break where they should instead of widening the dialog.
  const int width = dialogWidthOver(parentWidget(), kWidth);
  const int inner = width - kMarginH * 2;
  const int wanted =
      m_body->hasHeightForWidth() ? m_body->totalHeightForWidth(inner) : m_body->totalSizeHint().height();
  const QScreen* screen = this->screen();
  int room = screen ? screen->availableGeometry().height() - kChromeHeight : wanted;
  // Nor taller than the window it opens over.
  if (parentWidget()) room = qMin(room, parentWidget()->window()->height() - kChromeHeight);
  m_scroll->setFixedHeight(qMin(wanted, qMax(kMinContentHeight, room)));
  QLayout* column = layout();
  const int height =
      column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
  setFixedSize(width, height);
}

bool AlertDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_content && event->type() == QEvent::LayoutRequest) fitToContent();
  if (parentWidget() && watched == parentWidget()->window() && event->type() == QEvent::Resize &&
      isVisible()) {
    fitToContent();
    // Centred again over the window, as at its opening.
    move(parentWidget()->window()->geometry().center() - rect().center());
  }
  return QDialog::eventFilter(watched, event);
}

bool AlertDialog::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::LayoutRequest) fitToContent();
  return handled;
}

void AlertDialog::setConfirmEnabled(bool enabled) {
  m_confirm->setEnabled(enabled);
}

bool AlertDialog::isConfirmEnabled() const {
  return m_confirm->isEnabled();
}

void AlertDialog::confirm() {
  if (!isConfirmEnabled() || !check()) return;
  accept();
}

void AlertDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
    // Return on a focused button presses that button: on "Cancel" it must not confirm.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
      button->click();
      return;
    }
    confirm();
    return;
  }
  QDialog::keyPressEvent(event);
}

void AlertDialog::showEvent(QShowEvent* event) {
  fitToContent();
  QDialog::showEvent(event);
}

void AlertDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyAppearance();
}

void AlertDialog::applyAppearance() {
  const AppColors colors = AppColors::of(parentWidget());
  QPalette palette = this->palette();
  const QColor background = colors.dark ? colors.card : colors.background;
  if (palette.color(QPalette::Window) == background) return;
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
  setAutoFillBackground(true);
}
