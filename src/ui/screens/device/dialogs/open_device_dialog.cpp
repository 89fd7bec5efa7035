/*
 * Asks for a device id, confirms it with the service and then opens that device's page. Confirming
 * runs check, which starts lookUp and keeps the dialog open; lookUp either shows the error or
 * stores the id and accepts the dialog. openDeviceById waits for that result and pushes the page.
 */
#include "ui/screens/device/dialogs/open_device_dialog.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "api/activation_api.h"
#include "api/backend.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/pushed_page.h"
#include "ui/controls/styled_label.h"
#include "ui/frame/page_stack.h"
#include "ui/screens/common/dialog_wait.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/device/device_detail_screen.h"

OpenDeviceDialog::OpenDeviceDialog(const AppContext& context, QWidget* parent)
    : AlertDialog(Options{.title = QStringLiteral("Open Device"),
                          .icon = IconGlyph::Search,
                          .confirmLabel = QStringLiteral("Open"),
                          .confirmKey = QStringLiteral("open-device-confirm"),
                          .cancelKey = QStringLiteral("open-device-cancel")},
                  parent),
      m_context(context) {
  setObjectName(QStringLiteral("open-device-dialog"));
  body()->addWidget(new StyledLabel(QStringLiteral("Paste or type the id of any device, listed or not."),
                                    StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));
  m_field = new AppTextField(AppTextField::Options{.key = QStringLiteral("open-device-id"),
                                                   .label = QStringLiteral("Device id"),
                                                   .placeholder = QStringLiteral("dev_…"),
                                                   .monospace = true,
                                                   .autofocus = true});
  body()->addWidget(m_field);
  m_error = new StyledLabel(QString(), StyledLabel::Options{.role = TextRole::Error, .wrap = true});
  m_error->setObjectName(QStringLiteral("open-device-error"));
  m_error->hide();
  body()->addWidget(m_error);
  // Editing the text clears the message, since it was about the earlier id.
  connect(m_field, &AppTextField::edited, this, [this] { showError(QString()); });
}

QString OpenDeviceDialog::idFrom(const QString& typed) {
  // Quotes, brackets, commas and semicolons separate words just as whitespace does, so an id
  // copied out of JSON or a list comes out bare: "(dev_4t4e9k), Den" splits into dev_4t4e9k and
  // Den.
  static const QRegularExpression separators(QStringLiteral("[\\s,;()\\[\\]{}<>\"'`]+"));
  const QStringList words = typed.split(separators, Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  // The length test skips a bare prefix: in "dev_ dev_4t4e9k" the first word has 4 characters and
  // is passed over, the second has 10 and is returned.
  for (const QString& word : words)
    if (word.startsWith(QLatin1String("dev_")) && word.size() > 4) return word;
  return words.first();
}

// Returns false on every path, so confirming alone does not close the dialog. The task from lookUp
// is not awaited: it runs up to its first suspension before control returns here, so m_lookingUp
// is already set and a second confirm is ignored.
bool OpenDeviceDialog::check() {
  if (m_lookingUp) return false;
  const QString id = idFrom(m_field->text());
  if (id.isEmpty()) {
    showError(QStringLiteral("enter a device id"));
    return false;
  }
  lookUp(id);
  // The dialog closes once the service has found the device.
  return false;
}

void OpenDeviceDialog::showError(const QString& error) {
  m_error->setText(error);
  m_error->setVisible(!error.isEmpty());
  m_field->lineEdit()->setAccessibleDescription(error);
}

QCoro::Task<> OpenDeviceDialog::lookUp(QString id) {
  // The dialog may be destroyed while the request is under way, so no member may be touched after
  // the co_await until guard has been tested. The exception is kept in a local for that reason,
  // and one test serves both success and failure.
  QPointer guard(this);
  m_lookingUp = true;
  setConfirmEnabled(false);
  showError(QString());
  ActivationApi* api = m_context.backend->activation();
  std::exception_ptr failure;
  QString found;
  try {
    const auto device = co_await api->getDevice(id);
    found = QString::fromStdString(device.id());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;
  m_lookingUp = false;
  setConfirmEnabled(true);
  if (failure) {
    showError(errorFormLine(failure, errorToastText(failure)));
    m_field->lineEdit()->setFocus();
    // Selecting the text lets the next paste or keystroke replace the refused id.
    m_field->lineEdit()->selectAll();
    co_return;
  }
  // A reply without an id falls back to the one asked for, which check made sure is not empty.
  m_found = found.isEmpty() ? id : found;
  accept();
}

QCoro::Task<> openDeviceById(AppContext context, QWidget* where, QString previousTitle) {
  if (!where || !context.pages || !context.backend) co_return;
  QPointer<QWidget> guard(where);
  auto* opened = new OpenDeviceDialog(context, where->window());
  QPointer<OpenDeviceDialog> dialog(opened);
  const int result = co_await openDialog(opened, where);
  if (!dialog) co_return;
  const QString id = dialog->deviceId();
  dialog->deleteLater();
  if (!guard || result != QDialog::Accepted || id.isEmpty()) co_return;
  // The top page is read after the dialog has closed, because the stack may have changed while it
  // was open.
  const PushedPage* top = context.pages->top();
  DeviceDetailScreen::open(context, id, top ? top->title() : previousTitle);
}
