#pragma once

#include <QList>
#include <QSet>
#include <QStringList>

#include "activation/v1/activation.pb.h"
#include "ui/screens/common/alert_dialog.h"

class AppTextField;
class CheckRow;
class ChoiceRow;

// "Change package": one choice among the base packages, any of the add-ons, and a reason for the
// journal. Packages of other kinds are not offered. A current base or add-on that the list does
// not hold is kept unless the operator chooses otherwise.
class PackageDialog final : public AlertDialog {
  Q_OBJECT

 public:
  PackageDialog(const QList<varnet::activation::v1::Package>& packages, const QString& basePackage,
                const QStringList& addons, QWidget* parent);

  QString basePackage() const { return m_base; }
  // Sorted ascending.
  QStringList addons() const;
  // Trimmed.
  QString reason() const;

 private:
  QString m_base;
  QSet<QString> m_addons;
  QList<ChoiceRow*> m_baseRows;
  AppTextField* m_reason;
};
