#include "ui/controls/icons.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

static void initIconResources() {
  // The resource lives in a static library; nothing else would pull its registration in.
  Q_INIT_RESOURCE(orvel_icons);
}

QString Icon::family() {
  static const QString loaded = [] {
    initIconResources();
    const int id =
        QFontDatabase::addApplicationFont(QStringLiteral(":/orvel/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString{} : families.first();
  }();
  return loaded;
}

QFont Icon::font(int pixelSize) {
  QFont font(family());
  font.setPixelSize(qMax(1, pixelSize));
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QString Icon::text(IconGlyph glyph) {
  if (glyph == IconGlyph::None) return {};
  return QString(QChar(static_cast<char16_t>(glyph)));
}

void Icon::paint(QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color) {
  if (glyph == IconGlyph::None || rect.isEmpty()) return;
  const int size = qRound(qMin(rect.width(), rect.height()));
  const QFont font = Icon::font(size);
  const QFontMetricsF metrics(font);
  const QString glyphText = text(glyph);
  const qreal advance = metrics.horizontalAdvance(glyphText);
  const QPointF baseline(rect.center().x() - advance / 2,
                         rect.center().y() + (metrics.ascent() - metrics.descent()) / 2);
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(baseline, glyphText);
  painter.restore();
}

QPixmap Icon::pixmap(IconGlyph glyph, int size, const QColor& color, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paint(painter, QRectF(0, 0, size, size), glyph, color);
  return pixmap;
}

QIcon Icon::icon(IconGlyph glyph, int size, const QColor& color) {
  QIcon icon;
  icon.addPixmap(pixmap(glyph, size, color, 1.0));
  icon.addPixmap(pixmap(glyph, size, color, 2.0));
  return icon;
}
