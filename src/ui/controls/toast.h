#pragma once

#include <functional>

#include <QString>

// One transient message: the text, whether it reports an error, and an optional action.
struct Toast {
  QString message{};
  bool error = false;
  QString actionLabel{};
  std::function<void()> onAction{};
};
