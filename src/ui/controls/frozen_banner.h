#pragma once

#include "ui/controls/strip_banner.h"

// The strip shown above every screen while the service is frozen.
class FrozenBanner final : public StripBanner {
  Q_OBJECT

 public:
  static const QString kText;

  explicit FrozenBanner(QWidget* parent = nullptr);
};
