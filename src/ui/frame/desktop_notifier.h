#pragma once

#include <functional>

#include <QString>

// Tells the operator something while the window is not in front: the system's notification where
// the platform shows one, else the window asking for attention. Implementations decide how.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;

  // Shows one message. onClicked runs if the operator clicks it; not every form of notice can be
  // clicked, so a caller must not rely on it.
  virtual void notify(const QString& title, const QString& message, std::function<void()> onClicked) = 0;
};
