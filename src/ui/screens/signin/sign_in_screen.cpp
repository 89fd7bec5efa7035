/*
 * Builds the sign-in page and runs one login attempt at a time. The constructor stacks the parts
 * and gives the four fields one shared form, so submit() can check them together. submit() gathers
 * the text and starts the signIn() coroutine, which either hands the new state to the session or
 * keeps a line about the failure. m_busy covers the whole attempt: it is set before the coroutine
 * starts and cleared on each way out where the screen still exists. The error label is filled by
 * showError() alone.
 */
#include "ui/screens/signin/sign_in_screen.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "api/backend.h"
#include "core/session.h"
#include "ui/controls/app_card.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/form_group.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/large_title.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/frame/demo_panel.h"
#include "ui/screens/common/error_presentation.h"

namespace {

// The validators here answer with an empty string for "no complaint". Blank text fails: three
// spaces trim to nothing and give "required", while "demo-b" passes. submit() trims operator and
// user in the same way, so a blank one is never sent.
QString required(const QString& text) {
  return text.trimmed().isEmpty() ? QStringLiteral("required") : QString();
}

}  // namespace

// The form has to exist before buildFields() runs, since each field is handed m_form. Without a
// demo panel the banner and the identities are left out and the fields start empty.
SignInScreen::SignInScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_form(new FormGroup(this)) {
  setObjectName(QStringLiteral("signin-screen"));
  DemoPanel* demo = m_context.demo;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new NavBar(NavBar::Options{.title = QStringLiteral("Orvel")}));
  if (demo) outer->addWidget(demo->createBanner());

  constexpr int kColumnWidth = 520;
  auto* body = new PageBody(kColumnWidth);
  auto* mark = new IconView(IconGlyph::Antenna, 56, [](const AppColors& c) { return c.tint; });
  body->column()->addWidget(mark, 0, Qt::AlignLeft);
  body->column()->addSpacing(8);
  body->addWidget(new LargeTitle(LargeTitle::Options{.title = QStringLiteral("Sign in")}));

  body->addWidget(new AppCard(AppCard::Options{.child = buildFields(demo != nullptr)}));

  m_error = new StyledLabel(QString(), StyledLabel::Options{.role = TextRole::Error, .wrap = true});
  m_error->setObjectName(QStringLiteral("signin-error"));
  body->addWidget(m_error);
  body->column()->addSpacing(8);

  // The button calls submit() without a check of its own, because submit() itself returns while an
  // attempt runs.
  m_submit = new PrimaryButton(PrimaryButton::Options{
      .label = QStringLiteral("Sign in"), .onPressed = [this] { submit(); }, .expand = true});
  m_submit->setObjectName(QStringLiteral("signin-submit"));
  body->addWidget(m_submit);

  if (demo) {
    body->column()->addSpacing(20);
    body->addWidget(demo->createIdentities());
  }
  // The stretch takes the spare height, so the column stays at the top of a tall window.
  body->column()->addStretch(1);
  outer->addWidget(new PageScroll(body, kColumnWidth), 1);

  // Needs m_error, so it comes after the label is made. With no attempt yet, a message the session
  // already holds shows at once; without one the label is hidden.
  showError();
}

QWidget* SignInScreen::buildFields(bool demo) {
  // Return walks from operator to user, password and code. The lambdas capture this and read the
  // member when they run, so m_user may still be unset while the operator field is built.
  m_operator = new AppTextField(AppTextField::Options{.key = QStringLiteral("signin-operator"),
                                                      .label = QStringLiteral("Operator"),
                                                      .placeholder = QStringLiteral("demo-b"),
                                                      .text = demo ? QStringLiteral("demo-b") : QString(),
                                                      .prefixIcon = IconGlyph::Business,
                                                      .validator = required,
                                                      .autofocus = true,
                                                      .onSubmit = [this] { m_user->lineEdit()->setFocus(); },
                                                      .form = m_form});
  m_user = new AppTextField(AppTextField::Options{.key = QStringLiteral("signin-user"),
                                                  .label = QStringLiteral("User"),
                                                  .text = demo ? QStringLiteral("anvik") : QString(),
                                                  .prefixIcon = IconGlyph::Person,
                                                  .validator = required,
                                                  .onSubmit = [this] { m_password->lineEdit()->setFocus(); },
                                                  .form = m_form});
  m_password = new AppTextField(AppTextField::Options{
      .key = QStringLiteral("signin-password"),
      .label = QStringLiteral("Password"),
      .prefixIcon = IconGlyph::Lock,
      // A password is taken as typed: one made of spaces is still a password.
      .validator =
          [](const QString& text) { return text.isEmpty() ? QStringLiteral("required") : QString(); },
      .obscure = true,
      .onSubmit = [this] { m_totp->lineEdit()->setFocus(); },
      .form = m_form});
  m_totp = new AppTextField(AppTextField::Options{
      .key = QStringLiteral("signin-totp"),
      .label = QStringLiteral("TOTP code"),
      .placeholder = QStringLiteral("6 digits from your authenticator"),
      .prefixIcon = IconGlyph::Tag,
      .validator =
          [](const QString& text) {
            // Static, so the pattern is built once and shared by later calls. It sees the trimmed
            // text: " 123456 " passes, "12345" and "12a456" do not. submit() trims the code too,
            // so what passed here is what is sent.
            static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
            return sixDigits.match(text.trimmed()).hasMatch() ? QString()
                                                              : QStringLiteral("enter the 6-digit code");
          },
      .inputHints = Qt::ImhDigitsOnly,
      .onSubmit =
          [this] {
            if (!m_busy) submit();
          },
      .form = m_form});
  m_user->lineEdit()->setProperty("autofill", QStringLiteral("username"));
  m_password->lineEdit()->setProperty("autofill", QStringLiteral("password"));
  m_totp->lineEdit()->setProperty("autofill", QStringLiteral("oneTimeCode"));

  auto* fields = new QWidget();
  auto* fieldColumn = new QVBoxLayout(fields);
  fieldColumn->setContentsMargins(0, 0, 0, 0);
  fieldColumn->setSpacing(12);
  for (AppTextField* field : {m_operator, m_user, m_password, m_totp}) fieldColumn->addWidget(field);
  return fields;
}

// The form is validated before the busy state is set, so a rejected form leaves the button ready
// for another press.
void SignInScreen::submit() {
  if (m_busy) return;
  if (!m_form->validate()) return;
  setBusy(true);
  // Drops the line of the previous attempt. showError() then falls back to the session's message,
  // which may stay visible while the new attempt runs.
  m_attemptError.clear();
  showError();
  // QCoro starts the task at once and the returned task is dropped, so no caller awaits it:
  // signIn() has to deal with its failures itself. The password alone goes out untrimmed.
  signIn(LoginRequest{.operatorId = m_operator->text().trimmed(),
                      .user = m_user->text().trimmed(),
                      .password = m_password->text(),
                      .totp = m_totp->text().trimmed()});
}

// The request is taken by value, so the coroutine owns it across the wait and can move it into
// login().
QCoro::Task<> SignInScreen::signIn(LoginRequest request) {
  // The screen can be destroyed while login() is pending, so guard is asked after the wait before
  // a member is touched. The typed values are copied now because the request is moved away below.
  QPointer guard(this);
  // What a refusal may echo of the form; the password is never among it.
  const QStringList typed{request.operatorId, request.user, request.totp};
  AuthApi* auth = m_context.backend->auth();
  Session* session = m_context.session;
  std::exception_ptr failure;
  try {
    SessionState state = co_await auth->login(std::move(request));
    // A screen destroyed during the wait ends the attempt here, and the received state does not
    // reach the session.
    if (!guard) co_return;
    // The root replaces this screen by the shell from here on; nothing more happens here.
    session->signIn(std::move(state));
    // The call above can lead to this screen being replaced, hence the second look at guard before
    // using members.
    if (guard) setBusy(false);
    co_return;
  } catch (...) {
    // Also catches what session->signIn() throws, not just a failed login.
    failure = std::current_exception();
  }
  if (!guard) co_return;
  m_attemptError =
      errorFormLine(failure, QStringLiteral("Sign-in failed. Check the connection and try again."), typed);
  setBusy(false);
  showError();
}

// Flag and button change together, so isBusy() and what the button shows agree.
void SignInScreen::setBusy(bool busy) {
  m_busy = busy;
  m_submit->setBusy(busy);
}

// The attempt's own error wins over the session's message. With neither, the label is hidden, and
// a hidden widget takes no room in a Qt layout.
void SignInScreen::showError() {
  QString text = m_attemptError;
  if (text.isEmpty() && m_context.session->message()) text = *m_context.session->message();
  m_error->setStyledText(text);
  m_error->setVisible(!text.isEmpty());
}
