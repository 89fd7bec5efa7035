#pragma once

#include <QAccessibleWidget>

class ToneChip;

// A chip as static text that says what it shows: "status: suspended", its tone in words and its
// hint as the description ("warning; under 20 ms: on the access network").
class AccessibleToneChip final : public QAccessibleWidget {
 public:
  explicit AccessibleToneChip(ToneChip* chip);

  QString text(QAccessible::Text t) const override;

  // The words for a tone: "good", "warning", "bad", "information", or empty for neutral.
  static QString toneWords(const QString& tone);
};
