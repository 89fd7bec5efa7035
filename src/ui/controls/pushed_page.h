#pragma once

#include <QWidget>

class IconAction;
class Selectable;
class StyledLabel;

// A page pushed over another: a bar with a back control labelled with the previous page's title,
// the title (one line, cut with an ellipsis) and an optional trailing action, a hairline under the
// bar, and the body with selectable text. An optional banner (the demo backend's strip) runs above
// the bar, as it does above the shell. The back control only emits backRequested; whoever pushed
// the page pops it.
class PushedPage final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString previousTitle{};
    IconAction* trailing = nullptr;
    QWidget* body = nullptr;
    QWidget* banner = nullptr;
  };

  explicit PushedPage(const Options& options, QWidget* parent = nullptr);

  QWidget* body() const { return m_body; }
  // For a page whose title is known only once its content has loaded.
  void setTitle(const QString& title);
  QString title() const;

 signals:
  void backRequested();

 private:
  QWidget* m_body;
  StyledLabel* m_title;
};
