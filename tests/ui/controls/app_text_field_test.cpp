/*
 * Tests a labelled text field alone and as a member of a form. Typing goes through the field's
 * inner line edit and reaches the form as edit signals, while the check runs only when the form is
 * validated, and its message then shows under the field until a later validation passes. The other
 * tests cover how the field can be found by name and how it masks what is typed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/app_text_field.h"
#include "ui/controls/form_group.h"

class AppTextFieldTest final : public QObject {
  Q_OBJECT

 private slots:
  void validatesOnlyWhenTheFormIsValidated();
  void keyNamesFieldAndLineEdit();
  void obscuredFieldHidesCharacters();
};

void AppTextFieldTest::validatesOnlyWhenTheFormIsValidated() {
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  FormGroup form;
  int checks = 0;
  // An empty string means the text is accepted; anything else is the message to show. The counter
  // reveals when the form really runs the check.
  const auto sixDigits = [&](const QString& text) {
    ++checks;
    return text.size() == 6 ? QString() : QStringLiteral("Enter the six-digit code");
  };
  auto* code = new AppTextField({.key = QStringLiteral("signin-totp"),
                                 .label = QStringLiteral("Code"),
                                 .validator = sixDigits,
                                 .form = &form});
  // Has no validator, so validating the form must leave it without an error.
  auto* name = new AppTextField(
      {.key = QStringLiteral("signin-user"), .label = QStringLiteral("User"), .form = &form});
  layout->addWidget(code);
  layout->addWidget(name);
  page.show();
  // The page has to be on screen: a label in a hidden window never counts as visible, and the
  // visibility checks below would mean nothing.
  QVERIFY(QTest::qWaitForWindowExposed(&page));
  QSignalSpy edits(&form, &FormGroup::edited);

  QTest::keyClicks(code->lineEdit(), QStringLiteral("12"));
  // One signal for each typed character, two for "12", and still no check run.
  QCOMPARE(edits.size(), 2);
  QCOMPARE(checks, 0);
  QVERIFY(code->error().isEmpty());
  auto* errorLabel = code->findChild<QLabel*>(QStringLiteral("field-error"));
  QVERIFY(errorLabel && !errorLabel->isVisible());

  QVERIFY(!form.validate());
  QCOMPARE(checks, 1);
  QCOMPARE(code->error(), QStringLiteral("Enter the six-digit code"));
  QVERIFY(errorLabel->isVisible());
  QCOMPARE(errorLabel->text(), QStringLiteral("Enter the six-digit code"));
  QVERIFY(name->error().isEmpty());

  // Editing does not re-run the check; the next validation does.
  QTest::keyClicks(code->lineEdit(), QStringLiteral("3456"));
  QCOMPARE(checks, 1);
  QVERIFY(!code->error().isEmpty());
  QVERIFY(form.validate());
  QVERIFY(code->error().isEmpty());
  QVERIFY(!errorLabel->isVisible());
}

void AppTextFieldTest::keyNamesFieldAndLineEdit() {
  QWidget page;
  auto* field =
      new AppTextField({.key = QStringLiteral("signin-operator"), .label = QStringLiteral("Operator")});
  // Makes the field reachable by the page's child search and hands its deletion to the page.
  field->setParent(&page);
  QCOMPARE(page.findChild<AppTextField*>(QStringLiteral("signin-operator")), field);
  // Field and line edit share the name, so the type asked for decides which of them is found.
  QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("signin-operator")), field->lineEdit());

  // A later rename has to reach the line edit too and leave nothing behind under the old name.
  field->setObjectName(QStringLiteral("reason"));
  QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("reason")), field->lineEdit());
  QVERIFY(!page.findChild<QLineEdit*>(QStringLiteral("signin-operator")));
}

void AppTextFieldTest::obscuredFieldHidesCharacters() {
  AppTextField password({.label = QStringLiteral("Password"), .obscure = true});
  QCOMPARE(password.lineEdit()->echoMode(), QLineEdit::Password);
  password.setText(QStringLiteral("hunter2"));
  QCOMPARE(password.text(), QStringLiteral("hunter2"));
  // displayText() is what the line edit paints, so the mask must show there while text() keeps the
  // real characters.
  QVERIFY(!password.lineEdit()->displayText().contains(QStringLiteral("hunter2")));
}

QTEST_MAIN(AppTextFieldTest)
#include "app_text_field_test.moc"
