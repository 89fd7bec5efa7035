#pragma once

#include <QPlainTextEdit>

// A body exactly as received, in the monospace style: read-only, never wrapped (a long line
// scrolls sideways), never interpreted as markup. Plain-text blocks are laid out only as they come
// into view, so bodies of megabytes open and scroll without a stall. At most kVisibleLines lines
// tall; longer bodies scroll inside it. The text goes into the editor when the view is first shown,
// at its size and in its font: set earlier, a megabyte-long line is laid out twice.
class RawBodyView final : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kVisibleLines = 18;

  explicit RawBodyView(const QString& body, QWidget* parent = nullptr);

  // The body, also before the view has been shown.
  QString body() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();
  int visibleHeight() const;

  QString m_pending;
  bool m_placed = false;
  int m_lines = 1;
};
