#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "activation/v1/activation.pb.h"

// The one presentation of a proposal: action, state and id; summary; who proposed and decided it
// and when; its subject; a refusal notice and decision controls when given. The card takes
// ownership of the controls.
class ProposalCard final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    varnet::activation::v1::Proposal proposal{};
    QList<QWidget*> decisionControls{};
    QString refusal{};
  };

  explicit ProposalCard(const Options& options, QWidget* parent = nullptr);
};
