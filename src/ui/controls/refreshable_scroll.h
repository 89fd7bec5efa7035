#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;
class Spinner;

// A vertical scroll area around a page body with a desktop form of pull-to-refresh: scrolling up
// by 100 past the top (mouse wheel or touchpad), the Refresh key (F5 / Ctrl+R) or refresh()
// starts the refresh action, and an indicator 60 high shows above the body until the action
// reports that it has finished. A refresh asked for while one runs is ignored.
//
// The action is asynchronous: it receives a callback to call once when it is done, e.g. from a
// coroutine screen: [this](auto done) { QCoro::connect(reload(), this, std::move(done)); }.
class RefreshableScroll final : public QScrollArea {
  Q_OBJECT

 public:
  using Finished = std::function<void()>;
  using RefreshAction = std::function<void(Finished finished)>;

  static constexpr int kPullDistance = 100;
  static constexpr int kIndicatorHeight = 60;

  explicit RefreshableScroll(QWidget* body, RefreshAction onRefresh, QWidget* parent = nullptr);

  QWidget* body() const { return m_body; }
  bool isRefreshing() const { return m_refreshing; }

 public slots:
  void refresh();

 signals:
  void refreshingChanged(bool refreshing);

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void finish(quint64 generation);

  QWidget* m_body;
  QWidget* m_indicator;
  RefreshAction m_onRefresh;
  bool m_refreshing = false;
  quint64 m_generation = 0;
  qreal m_pull = 0;
  QElapsedTimer m_lastPull;
};
