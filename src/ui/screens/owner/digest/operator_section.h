#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "activation/v1/assurance.pb.h"

// One line of the service-against-gateway table.
struct CountRow {
  QString label{};
  qint64 service = 0;
  qint64 gateway = 0;
  // Removed and revoked devices are the service's alone: those lines are shown, never compared.
  bool compared = true;

  bool differs() const { return compared && service != gateway; }
};

// The lines of the table: the three live states, removed and revoked, then one per package either
// side counts, in ascending order, a side without the package counting 0.
QList<CountRow> countRows(const varnet::activation::v1::OperatorDigest& digest);

// One operator's part of the digest: the relay's state, the counts of both sides with every
// compared difference marked, the differing devices, the day's actions (opened one at a time) and
// its anomalies.
class OperatorSection final : public QWidget {
  Q_OBJECT

 public:
  explicit OperatorSection(const varnet::activation::v1::OperatorDigest& digest, QWidget* parent = nullptr);
};
