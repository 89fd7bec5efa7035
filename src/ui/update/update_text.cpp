#include "ui/update/update_text.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>

namespace {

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
    candidate.setPointSizeF(system.pointSizeF());
    if (QFontInfo(candidate).family() == family && hasTabularDigits(candidate)) return family;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

namespace UpdateText {

QString tabularFamily() {
  static const QString family = pickTabularFamily();
  return family;
}

QFont font(int pointSize, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setFamily(tabularFamily());
  font.setPointSize(pointSize);
  font.setWeight(weight);
  return font;
}

QLabel* label(const QString& key, int pointSize, QFont::Weight weight) {
  auto* label = new QLabel();
  if (!key.isEmpty()) label->setObjectName(key);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font(pointSize, weight));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

void setColor(QLabel* label, const QColor& color) {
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
      return QStringLiteral("Downloading… %1%").arg(percent);
    }
    case UpdatePhase::Verifying:
      return QStringLiteral("Checking the update…");
    case UpdatePhase::Installing:
      return QStringLiteral("Restarting…");
  }
  return {};
}

QString title(const QString& name, const QString& version) {
  return name + QLatin1Char(' ') + version + QStringLiteral(" is available");
}

}  // namespace UpdateText
