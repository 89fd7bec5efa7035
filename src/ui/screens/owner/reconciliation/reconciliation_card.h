#pragma once

#include <QString>
#include <QWidget>

#include "activation/v1/assurance.pb.h"

// One reconciliation run as a card: its id, time, verdict and the two device counts; every
// difference found; and the repair proposal when the run opened one (decided elsewhere). The card
// of the run just made is highlighted with a faint tint.
class ReconciliationCard final : public QWidget {
  Q_OBJECT

 public:
  struct Verdict {
    QString label{};
    QString tone{};
  };

  ReconciliationCard(const varnet::activation::v1::Reconciliation& run, bool highlighted,
                     QWidget* parent = nullptr);

  // A run agrees when the gateway was read and nothing differs; an unread gateway is never
  // agreement, whatever the differences.
  static Verdict verdictOf(const varnet::activation::v1::Reconciliation& run);
};
