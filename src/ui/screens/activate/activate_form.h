#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "activation/v1/activation.pb.h"

class AppTextField;
class CheckRow;
class ChoiceRow;
class FormGroup;
class PrimaryButton;
class QVBoxLayout;
class StyledLabel;

// The inputs of an activation: the pairing code, one base package, any add-ons, the label and the
// subscriber reference, then "Activate". Nothing is checked while typing; check() runs the field
// checks and the base package check together, so every error shows at once. The code field takes
// digits only, at most six. Return in the label moves on to the reference; Return in the
// reference submits.
class ActivateForm final : public QWidget {
  Q_OBJECT

 public:
  using Package = varnet::activation::v1::Package;

  struct Options {
    QList<Package> packages{};
    QString code{};
    bool focusCode = false;
    std::function<void()> onSubmit{};
  };

  explicit ActivateForm(const Options& options, QWidget* parent = nullptr);

  // Runs every check and shows its verdict; true when the form may be sent.
  bool check();
  void setSubmitting(bool submitting);

  QString code() const;
  QString label() const;
  QString reference() const;
  std::optional<QString> base() const { return m_base; }
  // The chosen add-ons, sorted ascending.
  QStringList addons() const;
  bool baseMissing() const { return m_baseMissing; }

  AppTextField* codeField() const { return m_code; }
  PrimaryButton* submitButton() const { return m_submit; }

 private:
  // The base packages to choose one of, then the add-ons.
  void addPackages(QVBoxLayout* column, const QList<Package>& packages);
  // The label and the reference; Return in either submits.
  void addDetails(QVBoxLayout* column, const std::function<void()>& onSubmit);
  void chooseBase(const QString& id);
  void showBaseMissing(bool missing);

  FormGroup* m_form;
  AppTextField* m_code;
  AppTextField* m_label;
  AppTextField* m_reference;
  QList<ChoiceRow*> m_baseRows;
  std::map<QString, CheckRow*> m_addonRows;
  StyledLabel* m_baseError;
  PrimaryButton* m_submit;
  std::optional<QString> m_base;
  QStringList m_addons;
  bool m_baseMissing = false;
};
