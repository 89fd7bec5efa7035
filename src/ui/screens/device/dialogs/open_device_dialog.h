#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "ui/frame/app_context.h"
#include "ui/screens/common/alert_dialog.h"

class AppTextField;
class StyledLabel;

// "Open Device": asks for a device id and looks it up with the service before it closes. A typed
// id is trimmed; a pasted line that holds one ("dev_4t4e9k  Den TV") gives that id. An id the
// service refuses leaves the dialog open with the refusal under the field, for another try.
class OpenDeviceDialog final : public AlertDialog {
  Q_OBJECT

 public:
  OpenDeviceDialog(const AppContext& context, QWidget* parent);

  // The id the service found, once the dialog was accepted.
  QString deviceId() const { return m_found; }
  bool isLookingUp() const { return m_lookingUp; }

  // The device id in what was typed or pasted: the text trimmed, or, when it holds several words,
  // the first that reads as a device id ("dev_" and more), else the first word.
  static QString idFrom(const QString& typed);

 protected:
  bool check() override;

 private:
  QCoro::Task<> lookUp(QString id);
  void showError(const QString& error);

  AppContext m_context;
  AppTextField* m_field;
  StyledLabel* m_error;
  QString m_found;
  bool m_lookingUp = false;
};

// Asks for a device id over where's window and opens that device's page over whatever shows.
// previousTitle is the back control's label when no page is pushed yet.
QCoro::Task<> openDeviceById(AppContext context, QWidget* where, QString previousTitle);
