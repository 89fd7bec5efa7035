#pragma once

#include <QWidget>

#include "activation/v1/assurance.pb.h"

// One day's digest: its header chips, one section per operator, the journal chain's head and
// verdict, the day's credential changes and the release line.
class DigestView final : public QWidget {
  Q_OBJECT

 public:
  explicit DigestView(const varnet::activation::v1::Digest& digest, QWidget* parent = nullptr);
};
