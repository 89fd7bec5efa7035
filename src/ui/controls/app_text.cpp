#include "ui/controls/app_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "ui/controls/app_colors.h"

namespace {

constexpr qreal kBodySize = 17;
constexpr qreal kBodySpacing = -0.41;

// The weight a font of the application's family is drawn in for a requested weight. A family without
// that weight is drawn in its nearest upright one, as the font matching picks it; asking for that
// one instead lets two requests that draw the same face share one font engine rather than set up
// one each. A weight is moved only while it stays on the same side of bold, below which no bold is
// synthesised, and never to break a tie.
int drawnWeight(int weight) {
  const QFont base = QApplication::font();
  struct Weights {
    QString key;
    QList<int> upright;
  };
  static Weights known;
  const QString key = base.key();
  if (known.key != key) {
    // The family the application's font resolves to (a generic name such as "Sans Serif" has no
    // styles of its own); its engine is the one every default-font widget draws with.
    const QString family = QFontInfo(base).family();
    known = Weights{.key = key, .upright = {}};
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
      if (QFontDatabase::italic(family, style)) continue;
      const int available = QFontDatabase::weight(family, style);
      if (available > 0 && !known.upright.contains(available)) known.upright.append(available);
    }
  }
  if (known.upright.isEmpty() || known.upright.contains(weight)) return weight;
  int nearest = weight;
  int distance = INT_MAX;
  bool tie = false;
  for (const int available : std::as_const(known.upright)) {
    const int d = qAbs(available - weight);
    if (d < distance) {
      nearest = available;
      distance = d;
      tie = false;
    } else if (d == distance) {
      tie = true;
    }
  }
  if (tie || (nearest >= QFont::Bold) != (weight >= QFont::Bold)) return weight;
  return nearest;
}

}  // namespace

QFont AppText::systemFont(qreal pixelSize, int weight, qreal letterSpacing) {
  QFont font = QApplication::font();
  // Fractional sizes only exist as point sizes, so the logical pixel size is converted through the
  // screen's logical resolution (72 on macOS, usually 96 elsewhere).
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96.0));
  font.setWeight(QFont::Weight(drawnWeight(weight)));
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

void AppText::setWeight(QFont& font, int weight) {
  // Only a font of the application's family is drawn in that family's weights.
  const bool system =
      font.families() == QApplication::font().families() && font.family() == QApplication::font().family();
  font.setWeight(QFont::Weight(system ? drawnWeight(weight) : weight));
}

QFont AppText::monoFont(qreal pixelSize) {
  // Starting from the system font reuses its size conversion; only the families are then replaced.
  QFont font = systemFont(pixelSize, QFont::Normal, 0);
  font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("SF Mono"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("Courier"), QStringLiteral("monospace")});
  // The hint and the fixed pitch steer Qt's font matching when none of the listed families is
  // installed.
  font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  font.setFixedPitch(true);
  return font;
}

AppText AppText::of(const QWidget* widget) {
  return forPalette(widget ? widget->palette() : QApplication::palette());
}

AppText AppText::forPalette(const QPalette& palette) {
  const AppColors c = AppColors::forPalette(palette);
  AppText t;
  t.m_label = c.label;
  t.body = {systemFont(kBodySize, QFont::Normal, kBodySpacing), c.label};
  t.footnote = {systemFont(13, QFont::Normal, -0.08), c.secondary};
  t.caption = {systemFont(12, QFont::Normal, kBodySpacing), c.secondary};
  t.groupHeader = {systemFont(12.5, QFont::Normal, 0.3), c.secondary};
  t.headline = {systemFont(15, QFont::DemiBold, kBodySpacing), c.label};
  t.title = {systemFont(20, QFont::DemiBold, kBodySpacing), c.label};
  t.largeTitle = {systemFont(30, QFont::Bold, 0.2), c.label};
  t.error = {systemFont(13, QFont::Normal, -0.08), c.danger};
  return t;
}

TextStyle AppText::mono(qreal size) const {
  return {monoFont(size), m_label};
}

TextStyle AppText::style(TextRole role) const {
  switch (role) {
    case TextRole::Body:
      return body;
    case TextRole::Footnote:
      return footnote;
    case TextRole::Caption:
      return caption;
    case TextRole::GroupHeader:
      return groupHeader;
    case TextRole::Headline:
      return headline;
    case TextRole::Title:
      return title;
    case TextRole::LargeTitle:
      return largeTitle;
    case TextRole::Error:
      return error;
    case TextRole::Mono:
      return mono();
  }
  // Reached only by a value outside the enum, since each role returns above.
  return body;
}
