#pragma once

#include <functional>

#include <QWidget>

class OpenChevron;
class Pressable;
class QVBoxLayout;

// A row that opens and closes: a tile (title, optional subtitle and leading control) with a small
// chevron at its end, up while open and down while closed; tapping the tile, or Space or Enter on
// it, flips it, and while open the body shows under the tile. The body is made on first opening,
// so a long list of closed rows costs only their tiles. The key is the whole column's object name.
class Disclosure final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString key{};
    QWidget* title = nullptr;
    QString subtitle{};
    QWidget* leading = nullptr;
    std::function<QWidget*()> body{};
    bool open = false;
  };

  explicit Disclosure(Options options, QWidget* parent = nullptr);

  bool isOpen() const { return m_open; }
  void setOpen(bool open);
  Pressable* tile() const { return m_tile; }
  // What names the row for assistive technology.
  QWidget* titleWidget() const { return m_title; }
  // The body, or null before the first opening.
  QWidget* body() const { return m_body; }

 signals:
  void toggled(bool open);

 private:
  std::function<QWidget*()> m_makeBody;
  QWidget* m_title;
  Pressable* m_tile;
  OpenChevron* m_chevron;
  QVBoxLayout* m_column;
  QWidget* m_body = nullptr;
  bool m_open = false;
};
