#pragma once

#include <QImage>

class QPainter;
class QPoint;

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

}  // namespace PixelCopy
