#pragma once

#include <exception>
#include <functional>

#include <QStackedWidget>

// The three states of a screen whose content comes from one load: a spinner while the first answer
// is awaited, the error pane with its retry when it failed, and the content once there is one.
class LoadStates final : public QStackedWidget {
  Q_OBJECT

 public:
  struct Options {
    QString loadingKey{};   // the object name of the spinner's page
    int loadingMargin = 0;  // above and below the spinner
  };

  LoadStates(const Options& options, QWidget* content, QWidget* parent = nullptr);

  void showLoading();
  void showFailed(std::exception_ptr error, std::function<void()> retry);
  void showContent();
  bool showsContent() const { return currentWidget() == m_content; }

 private:
  QWidget* m_loading;
  QWidget* m_failed;
  QWidget* m_content;
};
