#pragma once

#include <algorithm>
#include <string>

#include <QList>

// One page of a list the demo service answers: where the page starts (from the caller's opaque
// token), how long it is (the caller's size, or the list's default, never more than its most),
// and the token of the page after it.
class FakePager final {
 public:
  struct Sizes {
    int fallback = 0;
    int most = 0;
  };

  // Throws ApiException (INVALID_ARGUMENT) for a token this service never gave.
  FakePager(const std::string& pageToken, int pageSize, Sizes sizes);

  // Hands each item of the page to add, in order; the next page's token, empty after the last.
  template <class Item, class Add>
  std::string page(const QList<Item>& items, Add add) const {
    const qsizetype end = std::min<qsizetype>(items.size(), qsizetype(m_offset) + m_size);
    for (qsizetype i = m_offset; i < end; ++i) add(items.at(i));
    return end < items.size() ? tokenFor(int(end)) : std::string();
  }

  int offset() const { return m_offset; }
  int size() const { return m_size; }

 private:
  static std::string tokenFor(int offset);

  int m_offset = 0;
  int m_size = 0;
};
