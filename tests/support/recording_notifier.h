#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "ui/frame/desktop_notifier.h"

// Keeps every notice it is given, with the action of a click on it.
class RecordingNotifier final : public DesktopNotifier {
 public:
  struct Notice {
    QString title;
    QString message;
    std::function<void()> onClicked;
  };

  std::vector<Notice> notices;

  void notify(const QString& title, const QString& message, std::function<void()> onClicked) override {
    notices.push_back({title, message, std::move(onClicked)});
  }
};
