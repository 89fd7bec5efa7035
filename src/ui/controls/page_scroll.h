#pragma once

#include <QScrollArea>

class PageBody;

// Scrolls a page's body while keeping its centred column where it stands on the window: when the
// vertical scroll bar appears, the column does not shift sideways by half the bar's width as long
// as there is room beside it.
class PageScroll final : public QScrollArea {
  Q_OBJECT

 public:
  // maxWidth is the width the body's column was given.
  PageScroll(PageBody* body, int maxWidth, QWidget* parent = nullptr);

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  void placeColumn();

  PageBody* m_body;
  int m_maxWidth;
  QMargins m_margins;
};
