/*
 * Builds a modal dialog with an optional icon, a title, an empty column for content and a row with
 * "Cancel" and the confirm action. The confirm button and the Return key both end in confirm(),
 * which accepts only when the button is enabled and check() passes. The background follows the
 * parent's colours and is set again when the palette changes.
 */
#include "ui/screens/alert_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/styled_label.h"

namespace {

constexpr int kWidth = 440;

}  // namespace

AlertDialog::AlertDialog(const Options& options, QWidget* parent) : QDialog(parent) {
  setWindowTitle(options.title);
  setModal(true);
  setFixedWidth(kWidth);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 22, 24, 20);
  layout->setSpacing(14);
  // Ties the window to the layout's size hint, so it grows and shrinks with the content and cannot
  // be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  if (options.icon != IconGlyph::None)
    layout->addWidget(new IconView(options.icon, 28, [](const AppColors& c) { return c.tint; }), 0,
                      Qt::AlignHCenter);
  auto* title = new StyledLabel(options.title,
                                StyledLabel::Options{.role = TextRole::Title, .pixelSize = 18, .wrap = true});
  title->setObjectName(QStringLiteral("dialog-title"));
  if (options.icon != IconGlyph::None) title->setAlignment(Qt::AlignHCenter);
  // The window width less the left and right margins of 24 each: 440 - 48 = 392. The wrapped title
  // then breaks at that width.
  title->setFixedWidth(kWidth - 48);
  layout->addWidget(title);

  m_body = new QVBoxLayout;
  m_body->setSpacing(12);
  layout->addLayout(m_body);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  auto* cancel = new SecondaryButton(
      SecondaryButton::Options{.label = QStringLiteral("Cancel"), .onPressed = [this] { reject(); }});
  cancel->setObjectName(options.cancelKey);
  actions->addWidget(cancel);
  m_confirm = new PrimaryButton(PrimaryButton::Options{
      .label = options.confirmLabel, .onPressed = [this] { confirm(); }, .destructive = options.destructive});
  m_confirm->setObjectName(options.confirmKey);
  actions->addWidget(m_confirm);
  layout->addSpacing(4);
  layout->addLayout(actions);

  applyAppearance();
}

void AlertDialog::setConfirmEnabled(bool enabled) {
  m_confirm->setEnabled(enabled);
}

bool AlertDialog::isConfirmEnabled() const {
  return m_confirm->isEnabled();
}

void AlertDialog::confirm() {
  // The enabled state is tested here because Return does not go through the button. check() is not
  // run while the button is disabled.
  if (!isConfirmEnabled() || !check()) return;
  accept();
}

void AlertDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Handled before QDialog sees the key. With Shift held it goes on to the base class.
  if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
    confirm();
    return;
  }
  QDialog::keyPressEvent(event);
}

void AlertDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyAppearance();
}

void AlertDialog::applyAppearance() {
  const AppColors colors = AppColors::of(parentWidget());
  QPalette palette = this->palette();
  const QColor background = colors.dark ? colors.card : colors.background;
  // setPalette() raises another PaletteChange, which leads back here through changeEvent();
  // stopping when the colour already matches ends that loop.
  if (palette.color(QPalette::Window) == background) return;
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
  setAutoFillBackground(true);
}
