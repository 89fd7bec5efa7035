#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "core/auth_api.h"
#include "ui/frame/app_context.h"

class AppTextField;
class FormGroup;
class PrimaryButton;
class StyledLabel;

// The whole window while nobody is signed in: operator, user, password and a one-time code. A
// successful attempt hands the new state to the session, which makes the root show the shell.
class SignInScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit SignInScreen(const AppContext& context, QWidget* parent = nullptr);

  bool isBusy() const { return m_busy; }
  // Validates the form and, when it passes and no attempt runs, starts one.
  void submit();

 private:
  // The four fields, in the order they are filled in; the demo fills in its operator and user.
  QWidget* buildFields(bool demo);
  QCoro::Task<> signIn(LoginRequest request);
  void setBusy(bool busy);
  void showError();

  AppContext m_context;
  FormGroup* m_form;
  AppTextField* m_operator;
  AppTextField* m_user;
  AppTextField* m_password;
  AppTextField* m_totp;
  StyledLabel* m_error;
  PrimaryButton* m_submit;
  bool m_busy = false;
  QString m_attemptError;
};
