/*
 * Finds the image behind a painter, checks that its pixel grid is whole, and makes and copies
 * images that match that grid.
 */
#include "ui/controls/pixel_copy.h"

#include <QPaintEngine>
#include <QPainter>

namespace PixelCopy {

const QImage* targetOf(const QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

qreal wholePixelScale(const QPainter& painter) {
  const QTransform transform = painter.deviceTransform();
  // Transform types are ordered, so this rejects rotation, shear and projection.
  if (transform.type() > QTransform::TxScale) return 0;
  // qFuzzyCompare is relative and fails against 0, so both sides are shifted by 1: an offset of 0
  // compares 1 with 1.
  const auto whole = [](qreal v) { return qFuzzyCompare(v + 1, qreal(qRound(v)) + 1); };
  const qreal scale = transform.m11();
  if (scale < 1 || !qFuzzyCompare(scale, transform.m22()) || !whole(scale) || !whole(transform.dx()) ||
      !whole(transform.dy()))
    return 0;
  return scale;
}

QImage makeImage(const QSize& size, qreal scale, QImage::Format format, const QColor& backdrop) {
  QImage image(size * scale, format);
  image.setDevicePixelRatio(scale);
  image.fill(backdrop);
  return image;
}

void copy(QPainter& painter, const QPoint& at, const QImage& image) {
  painter.save();
  // Source mode overwrites the target pixels instead of blending with them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(at, image);
  painter.restore();
}

}  // namespace PixelCopy
