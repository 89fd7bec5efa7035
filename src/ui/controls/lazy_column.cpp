#include "ui/controls/lazy_column.h"

#include <QTimer>
#include <QVBoxLayout>

#include "ui/controls/hairline.h"

// A one-pixel strip after the last row made. Being painted means it is in view, so the column
// makes its next batch; a strip out of view is never painted.
class LazyColumn::End final : public QWidget {
 public:
  explicit End(LazyColumn* column) : m_column(column) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { m_column->endExposed(); }

 private:
  LazyColumn* m_column;
};

LazyColumn::LazyColumn(int count, MakeRow makeRow, int batch, QWidget* parent)
    : QWidget(parent), m_makeRow(std::move(makeRow)), m_count(count), m_batch(qMax(1, batch)) {
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  m_end = new End(this);
  m_layout->addWidget(m_end);
  makeUntil(qMin(m_batch, kFirstBatch));
}

void LazyColumn::makeMore() {
  makeUntil(m_made + m_batch);
}

void LazyColumn::makeUntil(int wanted) {
  const int until = qMin(m_count, wanted);
  for (; m_made < until; ++m_made) {
    const int at = m_layout->count() - 1;
    if (m_made > 0) m_layout->insertWidget(at, new Hairline);
    m_layout->insertWidget(m_layout->count() - 1, m_makeRow(m_made));
  }
  m_end->setVisible(m_made < m_count);
}

void LazyColumn::endExposed() {
  if (m_queued || m_made >= m_count) return;
  // Not from inside the paint: adding rows relayouts the page being painted.
  m_queued = true;
  QTimer::singleShot(0, this, [this] {
    m_queued = false;
    makeMore();
  });
}
