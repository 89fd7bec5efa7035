#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "activation/v1/activation.pb.h"

class QWidget;

// The inputs of the device page's richer writes, each gathered in a modal dialog over where's
// window. Each yields nothing when the operator cancelled (or where went away meanwhile). None of
// them calls the service.

struct PackageChoice {
  QString basePackage;
  // Sorted ascending.
  QStringList addons;
  // Trimmed; may be empty.
  QString reason;
};

struct ReplaceChoice {
  // Trimmed, exactly six ASCII digits.
  QString pairingCode;
  varnet::activation::v1::RevokeReason reason = varnet::activation::v1::REVOKE_REASON_FAULTY;
  QString reference;
  // Empty keeps the old device's label.
  QString label;
};

struct RevokeChoice {
  varnet::activation::v1::RevokeReason reason = varnet::activation::v1::REVOKE_REASON_LOST;
  QString reference;
};

// packages in the service's order; offers the base and add-on packages, preset to the device's.
QCoro::Task<std::optional<PackageChoice>> choosePackage(QWidget* where,
                                                        QList<varnet::activation::v1::Package> packages,
                                                        QString basePackage, QStringList addons);
QCoro::Task<std::optional<ReplaceChoice>> chooseReplacement(QWidget* where);
QCoro::Task<std::optional<RevokeChoice>> chooseRevocation(QWidget* where);
