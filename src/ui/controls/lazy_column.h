#pragma once

#include <functional>

#include <QWidget>

class QVBoxLayout;

// A long column of rows with a hairline between neighbours, made a batch at a time: a first batch
// of about a screenful at once, the next whenever the end of what is made comes into view. A day
// with ten thousand journaled actions then costs the rows on screen, not ten thousand rows of
// widgets, and its first paint about what a short day's costs.
class LazyColumn final : public QWidget {
  Q_OBJECT

 public:
  using MakeRow = std::function<QWidget*(int index)>;

  static constexpr int kFirstBatch = 12;
  static constexpr int kBatch = 40;

  LazyColumn(int count, MakeRow makeRow, int batch = kBatch, QWidget* parent = nullptr);

  int count() const { return m_count; }
  int madeCount() const { return m_made; }
  // Makes the next batch now.
  void makeMore();

 private:
  class End;

  void makeUntil(int wanted);
  void endExposed();

  MakeRow m_makeRow;
  int m_count;
  int m_batch;
  int m_made = 0;
  bool m_queued = false;
  QVBoxLayout* m_layout;
  End* m_end;
};
