/*
 * Puts a chip's label, meaning, tone and hint into words at each query. An accessible name set on
 * the widget takes the place of the composed one, and texts not handled here come from Qt.
 */
#include "ui/controls/accessible_tone_chip.h"

#include "ui/controls/tone_chip.h"

AccessibleToneChip::AccessibleToneChip(ToneChip* chip) : QAccessibleWidget(chip, QAccessible::StaticText) {}

QString AccessibleToneChip::toneWords(const QString& tone) {
  if (tone == QLatin1String("good")) return QStringLiteral("good");
  if (tone == QLatin1String("warn")) return QStringLiteral("warning");
  if (tone == QLatin1String("bad")) return QStringLiteral("bad");
  if (tone == QLatin1String("info")) return QStringLiteral("information");
  // A tone not listed adds no words to the description.
  return {};
}

QString AccessibleToneChip::text(QAccessible::Text t) const {
  const auto* chip = static_cast<const ToneChip*>(widget());
  if (t == QAccessible::Name) {
    if (!chip->accessibleName().isEmpty()) return chip->accessibleName();
    return chip->meaning().isEmpty() ? chip->label() : chip->meaning() + QStringLiteral(": ") + chip->label();
  }
  if (t == QAccessible::Description) {
    QStringList parts;
    const QString words = toneWords(chip->tone());
    if (!words.isEmpty()) parts.append(words);
    if (!chip->hint().isEmpty()) parts.append(chip->hint());
    // Empty parts were left out above, so a hint alone stands without a separator.
    return parts.join(QStringLiteral("; "));
  }
  if (t == QAccessible::Value) return chip->label();
  return QAccessibleWidget::text(t);
}
