#pragma once

#include <QMainWindow>

class QSettings;

// The one main window. It hosts the application's view and owns only its size rules, the
// remembered frame and the view's title; everything inside is drawn by the App library.
class MainAppWindow final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize kMinimumContentSize{400, 600};
  static constexpr const char* kAutosaveName = "MainWindow";

  // settings is where the frame is remembered; by default the program's own settings.
  explicit MainAppWindow(QWidget* content, QSettings* settings = nullptr, QWidget* parent = nullptr);
  ~MainAppWindow() override;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void rememberFrame();

  QSettings* m_settings;
  bool m_ownsSettings;
  bool m_restored = false;
};
