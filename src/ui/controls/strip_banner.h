#pragma once

#include <QColor>
#include <QWidget>

#include "ui/controls/icons.h"

// A full-width strip: the icon (17) and the text in bold footnote, both in the foreground colour,
// on the background colour. The colours are fixed; they read the same in both appearances.
class StripBanner : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString text{};
    QColor background{};
    QColor foreground{};
    IconGlyph icon = IconGlyph::None;
  };

  explicit StripBanner(const Options& options, QWidget* parent = nullptr);

  QString text() const { return m_options.text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options m_options;
};
