#pragma once

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>

// Drawing from kept images: pixels drawn once into an image and copied give what painting them
// again gives only on the same pixel grid, in the same format, over the same opaque backdrop.
// These tell whether a painter is such a target and do the copy.
namespace PixelCopy {

// The image a painter paints into (a widget's backing store, a grab's pixmap), or null.
const QImage* targetOf(const QPainter& painter);

// The scale of a painter that draws on whole device pixels: a translation by whole pixels on a
// device of a whole-number pixel ratio; 0 otherwise.
qreal wholePixelScale(const QPainter& painter);

// An image to draw into for a later copy: size in logical pixels at this scale, in the target's
// format, filled with the opaque backdrop.
QImage makeImage(const QSize& size, qreal scale, QImage::Format format, const QColor& backdrop);

// Puts an opaque image made by makeImage at a logical position, replacing what is there.
void copy(QPainter& painter, const QPoint& at, const QImage& image);

// Copies the image kept under look into rect, drawing it first when there is none: draw paints in
// painter's coordinates over the opaque backdrop, in painter's render hints and direction, at this
// scale and in this format (the target's). kept holds at most `most` images and is emptied when full.
template <typename Look, typename Draw>
void copyKept(QPainter& painter, QHash<Look, QImage>& kept, qsizetype most, const Look& look,
              const QRect& rect, qreal scale, QImage::Format format, const QColor& backdrop, Draw draw) {
  auto found = kept.constFind(look);
  if (found == kept.constEnd()) {
    QImage image = makeImage(rect.size(), scale, format, backdrop);
    {
      QPainter into(&image);
      into.setRenderHints(painter.renderHints());
      into.setLayoutDirection(painter.layoutDirection());
      into.translate(-rect.topLeft());
      draw(into);
    }
    if (kept.size() >= most) kept.clear();
    found = kept.insert(look, image);
  }
  copy(painter, rect.topLeft(), *found);
}

}  // namespace PixelCopy
