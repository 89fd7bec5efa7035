#pragma once

#include <QScrollArea>

class QLabel;

// A release's notes, as plain text, in an area that grows with them up to a height and scrolls
// beyond it.
class UpdateNotes final : public QScrollArea {
  Q_OBJECT

 public:
  explicit UpdateNotes(int maxHeight, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const;
  void setColor(const QColor& color);
  // Takes the height the notes need at this width, at most the maximum.
  void fitWidth(int width);
  QLabel* label() const { return m_label; }

 private:
  int m_maxHeight;
  int m_fittedWidth = -1;
  QLabel* m_label;
};
