#pragma once

#include <functional>

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

// The two colours of a tone: the capsule or card fill and the text and icon colour on it.
struct ToneColors {
  QColor background{};
  QColor foreground{};
};

// The kit's colour table, resolved for the appearance of a palette: dark when the palette's window
// colour is dark. Resolve it again after a palette change; nothing here is cached.
struct AppColors {
  bool dark = false;

  QColor danger{};      // system red: errors, destructive actions, invalid fields
  QColor warning{};     // system orange
  QColor success;       // system green (base of the "good" tone)
  QColor info;          // system blue (base of the "info" tone)
  QColor neutral;       // system grey (base of every other tone)
  QColor label{};       // primary text
  QColor secondary{};   // secondary text
  QColor tertiary{};    // tertiary text, chevrons
  QColor separator{};   // hairlines, field borders
  QColor tint{};        // links, icons in tiles, focus rings
  QColor card{};        // card background
  QColor fill{};        // unselected pills, segmented control track
  QColor filledOf{};    // primary buttons and selected pills; the same teal in both appearances
  QColor systemFill{};  // pressed overlays, switch track when off
  QColor track;         // progress ring track (light system grey)
  QColor background{};  // the page background
  QColor fieldBackground{};
  QColor placeholder{};
  QColor disabled{};
  QColor toastBackground{};
  QColor toastForeground{};
  QColor hintBackground{};
  QColor hintForeground{};

  // The background/foreground pair of a tone: "good", "warn", "bad", "info"; any other text is grey.
  ToneColors tone(const QString& tone) const;

  // Colours for the palette the widget uses (the application palette when widget is null).
  static AppColors of(const QWidget* widget);
  static AppColors forPalette(const QPalette& palette);
  static bool isDark(const QPalette& palette);
};

// A colour picked from the table at paint time, so that it follows appearance changes.
using ColorFn = std::function<QColor(const AppColors&)>;
