#pragma once

#include <functional>

#include <QLineEdit>
#include <QWidget>

#include "ui/controls/icons.h"

class FormGroup;
class QValidator;
class StyledLabel;

// A labelled text field that takes part in a FormGroup: the label above, a rounded box with an
// optional prefix icon, and the error under it. The validator runs only when the form (or the
// field) is validated, never on its own; an error switches the border to red until the next
// validation.
//
// Naming: the key given in Options, and any later setObjectName on the field, is also the object
// name of the inner QLineEdit. findChild<AppTextField*>(key) finds the field and
// findChild<QLineEdit*>(key) its line edit.
class AppTextField final : public QWidget {
  Q_OBJECT

 public:
  // Returns the error message for a text, or an empty string when the text is acceptable.
  using Validator = std::function<QString(const QString& text)>;

  struct Options {
    QString key{};
    QString label{};
    QString placeholder{};
    QString text{};
    IconGlyph prefixIcon = IconGlyph::None;
    Validator validator{};
    bool obscure = false;
    bool monospace = false;
    bool autofocus = false;
    Qt::InputMethodHints inputHints = Qt::ImhNone;  // the keyboard type
    QValidator* inputFilter = nullptr;              // owned by the caller
    int maxLength = 32767;
    std::function<void()> onSubmit{};  // Return pressed in the field
    FormGroup* form = nullptr;
  };

  explicit AppTextField(const Options& options, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return m_edit; }
  QString text() const { return m_edit->text(); }
  void setText(const QString& text);

  // Runs the validator on the current text and shows its verdict; true when there is no error.
  bool validate();
  QString error() const { return m_error; }
  void setError(const QString& error);

 signals:
  // The user changed the text.
  void edited(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* m_edit;
  QWidget* m_box;
  StyledLabel* m_errorLabel;
  Validator m_validator;
  QString m_error;
  bool m_autofocus;
};
