/*
 * Extends the alert dialog with a multi-line field that grows with its text. An edit runs
 * refresh(), which decides whether confirming is possible, and fitHeight(), which sizes the field;
 * the event filter turns Return into confirmation. The text lives only in the field, so a caller
 * must read reason() before the dialog is deleted.
 */
#include "ui/screens/common/reason_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"

namespace {

constexpr int kMaxLines = 4;
// Border and padding together on each side: 1 + 7 normally, 2 + 6 with focus, so fitHeight() can
// count on 8 in both states.
constexpr int kPadding = 8;

}  // namespace

ReasonDialog::ReasonDialog(const QString& title, const QString& confirmLabel, bool required, QWidget* parent)
    : AlertDialog(
          Options{
              .title = title, .confirmLabel = confirmLabel, .confirmKey = QStringLiteral("reason-confirm")},
          parent),
      m_required(required) {
  setObjectName(QStringLiteral("reason-dialog"));
  m_field = new QPlainTextEdit;
  m_field->setObjectName(QStringLiteral("reason-field"));
  m_field->setPlaceholderText(QStringLiteral("Reason (goes in the journal)"));
  m_field->setAccessibleName(required ? QStringLiteral("Reason") : QStringLiteral("Reason (optional)"));
  m_field->setTabChangesFocus(true);
  m_field->setFrameShape(QFrame::NoFrame);
  m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_field->installEventFilter(this);
  body()->addWidget(m_field);
  // Comes before the first fitHeight(), which measures lines in the font set here.
  applyFieldLook();
  connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
    refresh();
    fitHeight();
  });
  // Text also rewraps when the width changes, without an edit; the layout's size signal covers
  // that case.
  connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitHeight(); });
  m_field->setFocus(Qt::OtherFocusReason);
  refresh();
  fitHeight();
}

QString ReasonDialog::reason() const {
  return m_field->toPlainText().trimmed();
}

void ReasonDialog::refresh() {
  // A reason of only spaces or line breaks trims to nothing, so a required one keeps the confirm
  // action disabled.
  setConfirmEnabled(!m_required || !reason().isEmpty());
}

void ReasonDialog::fitHeight() {
  // The plain-text layout measures its document in visual lines.
  const int wanted = int(m_field->document()->documentLayout()->documentSize().height());
  const int lines = qBound(1, wanted, kMaxLines);
  // The field grows up to its last visible line and scrolls beyond it.
  m_field->setVerticalScrollBarPolicy(wanted > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const int lineHeight = m_field->fontMetrics().lineSpacing();
  // With a line spacing of 18 and a document margin of 4, the frame is 8 + 16 = 24: an empty field
  // is 18 + 24 = 42 high, and six lines are capped at four, 72 + 24 = 96.
  const int frame = 2 * int(m_field->document()->documentMargin()) + 2 * kPadding;
  m_field->setFixedHeight(lines * lineHeight + frame);
}

void ReasonDialog::applyFieldLook() {
  const AppColors colors = AppColors::of(this);
  m_field->setFont(AppText::of(this).body.font);
  // Focus thickens the border in the tint, as on the kit's text fields; the padding gives up what
  // the border takes, so the text stays in place.
  m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "border-radius: 10px; padding: %5px; }"
                                        "QPlainTextEdit:focus { border: 2px solid %4; padding: %6px; }")
                             .arg(colors.fieldBackground.name(QColor::HexArgb),
                                  colors.label.name(QColor::HexArgb), colors.separator.name(QColor::HexArgb),
                                  colors.tint.name(QColor::HexArgb))
                             .arg(kPadding - 1)
                             .arg(kPadding - 2));
  QPalette palette = m_field->palette();
  palette.setColor(QPalette::PlaceholderText, colors.placeholder);
  m_field->setPalette(palette);
}

void ReasonDialog::changeEvent(QEvent* event) {
  AlertDialog::changeEvent(event);
  // The colours are written into the style sheet as fixed values, so a palette change must rebuild
  // it.
  if (event->type() == QEvent::PaletteChange) applyFieldLook();
}

bool ReasonDialog::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the field's keys before the field does; returning true keeps Return from also
  // adding a line break to the text.
  if (watched == m_field && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier)
        m_field->insertPlainText(QStringLiteral("\n"));
      else
        confirm();
      return true;
    }
  }
  return AlertDialog::eventFilter(watched, event);
}
