#include "ui/controls/icons.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmapCache>
#include <QRawFont>
#include <QResource>

// Q_INIT_RESOURCE declares an external function, so this has to stay outside the namespace below.
static void initIconResources() {
  // The resource lives in a static library; nothing else would pull its registration in.
  Q_INIT_RESOURCE(orvel_icons);
}

namespace {

constexpr auto kFontResource = ":/orvel/fonts/MaterialIcons-Regular.ttf";

// The embedded font's bytes where the resource keeps them, in the program's read-only data, which
// lives as long as the program: the build stores the font uncompressed, so nothing is copied. A
// compressed resource (another build's) is unpacked once.
QByteArray fontBytes() {
  static const QByteArray bytes = [] {
    initIconResources();
    const QResource resource(QString::fromLatin1(kFontResource));
    if (!resource.isValid()) return QByteArray();
    if (resource.compressionAlgorithm() != QResource::NoCompression) return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
  }();
  return bytes;
}

// The embedded font opened from its bytes, one per pixel size: drawing a glyph this way matches no
// font through fontconfig and registers nothing with the font database. The bytes are opened once;
// every other size is that font resized, which keeps its face and its rendering settings instead of
// looking them up again.
QRawFont rawFont(int pixelSize) {
  pixelSize = qMax(1, pixelSize);
  static QHash<int, QRawFont> fonts;
  if (const auto found = fonts.constFind(pixelSize); found != fonts.constEnd()) return *found;
  static const QRawFont opened(fontBytes(), pixelSize);
  QRawFont font = opened;
  if (font.isValid()) font.setPixelSize(pixelSize);
  fonts.insert(pixelSize, font);
  return font;
}

}  // namespace

QString Icon::family() {
  static const QString loaded = [] {
    const int id = QFontDatabase::addApplicationFontFromData(fontBytes());
    const QStringList families = id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString{} : families.first();
  }();
  return loaded;
}

QFont Icon::font(int pixelSize) {
  QFont font(family());
  // Qt rejects pixel sizes of zero or less, hence the floor of 1.
  font.setPixelSize(qMax(1, pixelSize));
  // Without merging, a code point the font lacks is not borrowed from another font.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QString Icon::text(IconGlyph glyph) {
  if (glyph == IconGlyph::None) return {};
  return QString(QChar(static_cast<char16_t>(glyph)));
}

namespace {

// The glyph's outline as a path, placed as paint() places the glyph.
QPainterPath glyphPath(const QRectF& rect, IconGlyph glyph, int size) {
  const QFont font = Icon::font(size);
  const QFontMetricsF metrics(font);
  const QString glyphText = Icon::text(glyph);
  const qreal advance = metrics.horizontalAdvance(glyphText);
  QPainterPath path;
  // drawText and addText take a baseline, and the middle of the line lies (ascent - descent) / 2
  // above it. With ascent 24, descent 0 and a centre at y 12, the baseline lands at 12 + 12 = 24.
  path.addText(QPointF(rect.center().x() - advance / 2,
                       rect.center().y() + (metrics.ascent() - metrics.descent()) / 2),
               font, glyphText);
  return path;
}

// A band along every edge of the glyph, about as thick as the font's own thin lines.
QPainterPath outlineOf(const QPainterPath& glyph, int size) {
  QPainterPathStroker stroker;
  // A stroke straddles the edge and the intersection keeps only its inner half, so the width is
  // doubled. Size 24 gives a band of 1.6 from a stroke of 3.2; size 15 would give 1.0, so the
  // floor makes it 1.25.
  stroker.setWidth(2 * qMax(1.25, size / 15.0));
  stroker.setJoinStyle(Qt::MiterJoin);
  return glyph.intersected(stroker.createStroke(glyph));
}

// The glyph with every contour wound the same way, so that what the lines enclose is filled too.
QPainterPath solidOf(const QPainterPath& glyph) {
  QPainterPath solid;
  solid.setFillRule(Qt::WindingFill);
  const QList<QPolygonF> contours = glyph.toSubpathPolygons();
  for (QPolygonF contour : contours) {
    // The shoelace sum gives twice the signed area, and its sign tells the winding direction.
    qreal twiceArea = 0;
    for (qsizetype i = 0; i < contour.size(); ++i) {
      const QPointF& a = contour[i];
      const QPointF& b = contour[(i + 1) % contour.size()];
      twiceArea += a.x() * b.y() - b.x() * a.y();
    }
    // With all contours wound alike, a point inside an inner contour has winding 2 instead of 0,
    // so the winding rule fills the hole.
    if (twiceArea < 0) std::reverse(contour.begin(), contour.end());
    solid.addPolygon(contour);
    solid.closeSubpath();
  }
  return solid;
}

// Sums the alpha of a trial rendering, a measure of coverage that also counts partly covered edge
// pixels. The largest sum, 48 * 48 * 255 = 587520, fits an int.
int inkOf(IconGlyph glyph, IconStyle style) {
  constexpr int kProbe = 48;
  QImage image(kProbe, kProbe, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&image);
    Icon::paint(painter, QRectF(0, 0, kProbe, kProbe), glyph, Qt::black, style);
  }
  int ink = 0;
  for (int y = 0; y < kProbe; ++y) {
    for (int x = 0; x < kProbe; ++x) ink += qAlpha(image.pixel(x, y));
  }
  return ink;
}

}  // namespace

void Icon::paint(QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color,
                 IconStyle style) {
  if (glyph == IconGlyph::None || rect.isEmpty()) return;
  const int size = qRound(qMin(rect.width(), rect.height()));
  painter.save();
  if (style == IconStyle::Glyph) {
    const QRawFont font = rawFont(size);
    const QList<quint32> indexes =
        font.isValid() ? font.glyphIndexesForString(text(glyph)) : QList<quint32>{};
    if (indexes.size() == 1 && indexes.first() != 0) {
      const qreal advance = font.advancesForGlyphIndexes(indexes).value(0).x();
      const QPointF baseline(rect.center().x() - advance / 2,
                             rect.center().y() + (font.ascent() - font.descent()) / 2);
      QGlyphRun run;
      run.setRawFont(font);
      run.setGlyphIndexes(indexes);
      run.setPositions({QPointF(0, 0)});
      painter.setRenderHint(QPainter::TextAntialiasing);
      painter.setPen(color);
      painter.drawGlyphRun(baseline, run);
    }
  } else {
    const QPainterPath path = glyphPath(rect, glyph, size);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(style == IconStyle::Outline ? outlineOf(path, size) : solidOf(path), color);
  }
  painter.restore();
}

bool Icon::isLineDrawing(IconGlyph glyph) {
  // Answers are cached by code point because a miss costs up to two trial renderings.
  static QHash<char16_t, bool> known;
  const auto code = static_cast<char16_t>(glyph);
  if (const auto found = known.constFind(code); found != known.constEnd()) return *found;
  const int whole = inkOf(glyph, IconStyle::Glyph);
  // A glyph that drew nothing counts as no line drawing; otherwise a whole of 100000 needs an
  // outline of at least 90000.
  const bool lines = whole > 0 && inkOf(glyph, IconStyle::Outline) >= whole * 0.9;
  known.insert(code, lines);
  return lines;
}

QPixmap Icon::pixmap(IconGlyph glyph, int size, const QColor& color, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  // Set before painting so that drawing uses logical units: size 20 at ratio 2 has 40 by 40 pixels
  // but is still painted in a 20 by 20 rect.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paint(painter, QRectF(0, 0, size, size), glyph, color);
  return pixmap;
}

QPixmap Icon::cachedPixmap(IconGlyph glyph, int size, const QColor& color, qreal devicePixelRatio) {
  const QString key = QStringLiteral("orvel-icon:%1:%2:%3:%4")
                          .arg(quint32(glyph))
                          .arg(size)
                          .arg(color.rgba(), 0, 16)
                          .arg(devicePixelRatio);
  QPixmap found;
  if (QPixmapCache::find(key, &found)) return found;
  const QPixmap drawn = pixmap(glyph, size, color, devicePixelRatio);
  QPixmapCache::insert(key, drawn);
  return drawn;
}

QIcon Icon::icon(IconGlyph glyph, int size, const QColor& color) {
  QIcon icon;
  icon.addPixmap(pixmap(glyph, size, color, 1.0));
  icon.addPixmap(pixmap(glyph, size, color, 2.0));
  return icon;
}
