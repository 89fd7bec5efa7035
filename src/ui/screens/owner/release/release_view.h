#pragma once

#include <QWidget>

#include "activation/v1/assurance.pb.h"

// The "Release" section: whether the running build matches the signed release, the two version
// lines, who reviewed it and when it was deployed.
class ReleaseView final : public QWidget {
  Q_OBJECT

 public:
  explicit ReleaseView(const varnet::activation::v1::Release& release, QWidget* parent = nullptr);
};
