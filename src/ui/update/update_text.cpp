/*
 * Makes the fonts, labels and strings that the update layer's widgets share. The font family is
 * searched for once and reused by each font made here, and the labels take their font the same
 * way. The strings depend on their arguments alone, so they can be rebuilt at each change.
 */
#include "ui/update/update_text.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>

namespace {

// The comparison with the width of 0 is exact, so even a fraction of a pixel rules a font out.
bool hasTabularDigits(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
  for (char digit = '1'; digit <= '9'; ++digit)
    if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) return false;
  return true;
}

QString pickTabularFamily() {
  const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (hasTabularDigits(system)) return system.family();
  for (const char* name : {"Helvetica Neue", "DejaVu Sans", "Liberation Sans", "Noto Sans", "Arial"}) {
    const QString family = QString::fromLatin1(name);
    QFont candidate(family);
    candidate.setPixelSize(13);
    // Qt substitutes another font for a missing family, so the resolved name must match before the
    // digits count.
    if (QFontInfo(candidate).family() == family && hasTabularDigits(candidate)) return family;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

namespace UpdateText {

QString tabularFamily() {
  // The search runs on the first call, which needs the application object to exist because it
  // queries the font database. A later change of system font is not picked up.
  static const QString family = pickTabularFamily();
  return family;
}

QFont font(int size, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setFamily(tabularFamily());
  // Sizes are the platform's points as macOS counts them: one logical pixel each, as the kit sizes
  // its text, so the layer's text matches the screens' on every platform.
  font.setPixelSize(size);
  font.setWeight(weight);
  return font;
}

QLabel* label(const QString& key, int size, QFont::Weight weight) {
  auto* label = new QLabel();
  if (!key.isEmpty()) label->setObjectName(key);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font(size, weight));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

void setColor(QLabel* label, const QColor& color) {
  // Starting from the label's own palette keeps its other colour roles.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label->setPalette(palette);
}

QString progress(UpdatePhase phase, std::optional<double> fraction) {
  switch (phase) {
    case UpdatePhase::Idle:
      return {};
    case UpdatePhase::Checking:
      return QStringLiteral("Checking…");
    case UpdatePhase::Downloading: {
      // A zero-size announcement would make the fraction NaN; it counts as no progress.
      const double value = fraction && std::isfinite(*fraction) ? *fraction : 0.0;
      // std::round rounds halves away from zero.
      const long percent = std::lround(std::round(std::clamp(value, 0.0, 1.0) * 100.0));
      // A fraction of 0.125 gives 12.5 and shows as 13; 1.2 is clamped and shows as 100. The last
      // percent sign is plain text, not a marker.
      return QStringLiteral("Downloading… %1%").arg(percent);
    }
    case UpdatePhase::Verifying:
      return QStringLiteral("Checking the update…");
    case UpdatePhase::Installing:
      return QStringLiteral("Restarting…");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

QString title(const QString& name, const QString& version) {
  return name + QLatin1Char(' ') + version + QStringLiteral(" is available");
}

}  // namespace UpdateText
