/*
 * Builds a text field from a column of an optional label, a painted box around a line edit, and an
 * error line that stays hidden until there is an error. The box keeps no state of its own: it
 * reads the error and the edit's focus each time it paints, so whatever changes either must ask it
 * to repaint. Errors enter through setError, either directly or from validate, while typing just
 * passes on the edited signal.
 */
#include "ui/controls/app_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"
#include "ui/controls/form_group.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/styled_label.h"

namespace {

constexpr qreal kRadius = 9;

// The rounded box around the line edit; its border shows focus and errors.
class FieldBox final : public QWidget {
 public:
  FieldBox(const AppTextField* field, QLineEdit* edit) : m_field(field), m_edit(edit) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors colors = AppColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool error = !m_field->error().isEmpty();
    const bool focused = m_edit->hasFocus();
    // Focus thickens the border, also while it shows an error in red.
    const qreal width = focused ? 2.0 : (error ? 1.2 : 0.8);
    // The stroke is centred on its path, so the path moves in by half the width plus half a pixel.
    // The outer edge thus stays half a pixel inside the widget: an inset of 1.5 when focused (2.0
    // wide) and 0.9 at rest (0.8 wide).
    const QRectF box =
        QRectF(rect()).adjusted(width / 2 + 0.5, width / 2 + 0.5, -width / 2 - 0.5, -width / 2 - 0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, colors.fieldBackground);
    painter.setPen(QPen(error ? colors.danger : (focused ? colors.tint : colors.separator), width));
    painter.drawPath(path);
  }

 private:
  const AppTextField* m_field;
  QLineEdit* m_edit;
};

}  // namespace

AppTextField::AppTextField(const Options& options, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit), m_validator(options.validator), m_autofocus(options.autofocus) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  if (!options.label.isEmpty()) {
    auto* label = new StyledLabel(
        options.label,
        StyledLabel::Options{.role = TextRole::Footnote, .weight = QFont::Medium, .wrap = true});
    label->setObjectName(QStringLiteral("field-label"));
    label->setBuddy(m_edit);
    column->addWidget(label);
  }

  m_box = new FieldBox(this, m_edit);
  m_box->setObjectName(QStringLiteral("field-box"));
  auto* row = new QHBoxLayout(m_box);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(8);
  if (options.prefixIcon != IconGlyph::None)
    row->addWidget(new IconView(options.prefixIcon, 18, [](const AppColors& c) { return c.secondary; }), 0,
                   Qt::AlignVCenter);
  m_edit->setFrame(false);
  m_edit->setPlaceholderText(options.placeholder);
  // A field without a label is named by its placeholder, which is then all it says of itself.
  m_edit->setAccessibleName(options.label.isEmpty() ? options.placeholder : options.label);
  m_edit->setFont(options.monospace ? AppText::monoFont(14) : AppText::systemFont(15, QFont::Normal, -0.2));
  m_edit->setMaxLength(options.maxLength);
  m_edit->setInputMethodHints(options.inputHints |
                              (options.obscure ? Qt::ImhHiddenText | Qt::ImhNoPredictiveText : Qt::ImhNone));
  // While a filter is set, QLineEdit emits returnPressed only for acceptable input, so onSubmit
  // waits for that too.
  if (options.inputFilter) m_edit->setValidator(options.inputFilter);
  if (options.obscure) m_edit->setEchoMode(QLineEdit::Password);
  // The box draws the background and border; the password mask is the bullet on every platform.
  m_edit->setStyleSheet(QStringLiteral(
      "QLineEdit { background: transparent; border: none; padding: 0; lineedit-password-character: 8226; }"));
  m_edit->setText(options.text);
  m_edit->installEventFilter(this);
  row->addWidget(m_edit, 1);
  column->addWidget(m_box);

  m_errorLabel = new StyledLabel({}, StyledLabel::Options{.role = TextRole::Error, .wrap = true});
  m_errorLabel->setObjectName(QStringLiteral("field-error"));
  m_errorLabel->hide();
  column->addWidget(m_errorLabel);

  // textEdited covers the user's changes and not setText, so filling the field from code does not
  // emit edited.
  connect(m_edit, &QLineEdit::textEdited, this, &AppTextField::edited);
  if (options.onSubmit) {
    const auto onSubmit = options.onSubmit;
    connect(m_edit, &QLineEdit::returnPressed, this, [onSubmit] { onSubmit(); });
  }
  // Connected before the key is applied below, or the line edit would miss that first name.
  connect(this, &QObject::objectNameChanged, m_edit,
          [edit = m_edit](const QString& name) { edit->setObjectName(name); });
  setFocusProxy(m_edit);
  if (!options.key.isEmpty()) setObjectName(options.key);
  if (options.form) options.form->addField(this);
}

void AppTextField::setText(const QString& text) {
  m_edit->setText(text);
}

// Without a validator this clears any error set earlier and returns true.
bool AppTextField::validate() {
  setError(m_validator ? m_validator(m_edit->text()) : QString());
  return m_error.isEmpty();
}

// Keeps the stored error, the visible line, the accessible description and the border in step. An
// empty string clears them all.
void AppTextField::setError(const QString& error) {
  m_error = error;
  m_errorLabel->setStyledText(error);
  m_errorLabel->setVisible(!error.isEmpty());
  m_edit->setAccessibleDescription(error);
  m_box->update();
}

// Passes the event on, so the edit still handles its own focus change.
bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    m_box->update();
  return QWidget::eventFilter(watched, event);
}

void AppTextField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_autofocus) {
    // Cleared on the first show, so showing the field again later does not take the focus back.
    m_autofocus = false;
    // Waits until control returns to the event loop; with the edit as context, the call is dropped
    // if the edit is deleted first.
    QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
  }
}
