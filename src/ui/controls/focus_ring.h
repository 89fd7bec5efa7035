#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
struct AppColors;

// The keyboard focus indicator that every control of the kit draws while it has keyboard focus:
// a 2-wide ring along the inside of the control's rounded outline. The ring is in the tint colour,
// or in the label colour where the control's own fill is too close to the tint (a teal button, a
// checked box) for a tint ring to show; where even that ring would blend into the fill, a halo in
// white or near-black runs just inside it. So the indicator always stands out from the page or card
// around the control and from the control's fill, in light and dark appearance.
class FocusRing final {
 public:
  FocusRing() = delete;

  static constexpr qreal kWidth = 2;
  static constexpr qreal kHaloWidth = 1.5;

  // fill is the control's own colour under the ring; transparent (or faint) fills count as none.
  static void paint(QPainter& painter, const QRectF& outline, qreal radius, const AppColors& colors,
                    const QColor& fill = Qt::transparent);

  static QColor ringColor(const AppColors& colors, const QColor& fill);
  // The halo for a fill, or an invalid colour when the ring alone stands out from the fill.
  static QColor haloColor(const AppColors& colors, const QColor& fill);

  // WCAG contrast ratio of two opaque colours (1 to 21).
  static qreal contrast(const QColor& a, const QColor& b);
};
