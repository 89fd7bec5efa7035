#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class PushedPage;
class QStackedLayout;

// The root's pages: the home page (sign-in or shell) at the bottom and the pages pushed over it.
// Only the top page shows; the pages beneath stay alive with their state. A pushed page's back
// control (Alt+Left) pops it. The stack owns every page it holds and closes a page it drops
// once the event that dropped it has been handled.
class PageStack final : public QWidget {
  Q_OBJECT

 public:
  explicit PageStack(QWidget* parent = nullptr);
  ~PageStack() override;

  // A new home page; every pushed page and the old home page are closed.
  void setHome(QWidget* page);
  QWidget* home() const { return m_home; }

  void push(PushedPage* page);
  // Takes the place of the top pushed page, so back leads where that page's back led; with no
  // page pushed it is pushed.
  void replace(PushedPage* page);
  // Takes old's place wherever it stands, so the pages above it stay and back from the new page leads
  // where old's back led; when old is not held, page is pushed.
  void replace(PushedPage* old, PushedPage* page);
  // Closes the top pushed page; nothing when none is pushed.
  void back();
  // Closes every pushed page, back to the home page.
  void closePushed();

  int depth() const { return static_cast<int>(m_pushed.size()); }
  // The top pushed page, or null.
  PushedPage* top() const;

 signals:
  // After every push, replacement, back and change of the home page.
  void changed();

 private:
  void open(PushedPage* page);
  void showTop(bool carryFocus = true);

  QStackedLayout* m_layout;
  QPointer<QWidget> m_home;
  QList<QPointer<PushedPage>> m_pushed;
  // Where the keyboard was on each page beneath when a page went over it.
  QHash<QWidget*, QPointer<QWidget>> m_focusOf;
};
