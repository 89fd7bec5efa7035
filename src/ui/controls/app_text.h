#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// A text style: the font and the colour it is drawn in.
struct TextStyle {
  QFont font{};
  QColor color{};
};

enum class TextRole { Body, Footnote, Caption, GroupHeader, Headline, Title, LargeTitle, Error, Mono };

// The kit's text styles, derived from the system UI font (sizes in logical pixels). The monospace
// style prefers the platform's code fonts and falls back to DejaVu Sans Mono, then any monospace font.
struct AppText {
  TextStyle body{};         // 17, regular, label
  TextStyle footnote{};     // 13, regular, secondary
  TextStyle caption{};      // 12, regular, secondary
  TextStyle groupHeader{};  // 12.5, regular, secondary, spaced
  TextStyle headline{};     // 15, semibold
  TextStyle title{};        // 20, semibold
  TextStyle largeTitle{};   // 30, bold
  TextStyle error{};        // as footnote, in danger

  TextStyle mono(qreal size = 13) const;
  TextStyle style(TextRole role) const;

  static AppText of(const QWidget* widget);
  static AppText forPalette(const QPalette& palette);

  // The system UI font at a size (logical pixels), weight and absolute letter spacing.
  static QFont systemFont(qreal pixelSize, int weight = QFont::Normal, qreal letterSpacing = 0);
  static QFont monoFont(qreal pixelSize);
  // Sets a weight as systemFont does: a weight the family lacks becomes the one it is drawn in.
  static void setWeight(QFont& font, int weight);

 private:
  QColor m_label{};
};
