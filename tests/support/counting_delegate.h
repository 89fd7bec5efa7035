#pragma once

#include <QAbstractItemDelegate>

// Counts the rows a list paints, painting them with the list's own delegate.
class CountingDelegate final : public QAbstractItemDelegate {
 public:
  explicit CountingDelegate(QAbstractItemDelegate* inner) : m_inner(inner) {}
  mutable qint64 painted = 0;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++painted;
    m_inner->paint(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return m_inner->sizeHint(option, index);
  }

 private:
  QAbstractItemDelegate* m_inner;
};
