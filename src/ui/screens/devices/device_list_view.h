#pragma once

#include <QElapsedTimer>
#include <QListView>

// The devices list: rows laid out with one uniform height, scrolling by pixel. A click on a row,
// or Return or Enter on the current one, asks for it to be opened; a double click opens it once.
class DeviceListView final : public QListView {
  Q_OBJECT

 public:
  explicit DeviceListView(QWidget* parent = nullptr);

 signals:
  void openRequested(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QPersistentModelIndex m_pressed;
  QPersistentModelIndex m_lastOpened;
  QElapsedTimer m_sinceOpened;
};
