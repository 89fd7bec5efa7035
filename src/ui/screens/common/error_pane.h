#pragma once

#include <exception>
#include <functional>

#include <QWidget>

// Fills the place of content that failed to load: a warning icon, the failure in the service's
// words (or its text form when it is not a refusal), a reassurance when the service is merely
// unavailable, and "Retry", which runs retry. Key "error-pane"; the button "error-retry".
class ErrorPane final : public QWidget {
  Q_OBJECT

 public:
  ErrorPane(std::exception_ptr error, std::function<void()> retry, QWidget* parent = nullptr);

  // The text the pane shows for error.
  static QString textFor(const std::exception_ptr& error);
};
