#pragma once

#include "ui/controls/strip_banner.h"

// The amber strip above every screen while the program runs on the demo backend.
class FakeBackendBanner final : public StripBanner {
  Q_OBJECT

 public:
  static const QString kText;

  explicit FakeBackendBanner(QWidget* parent = nullptr);
};
