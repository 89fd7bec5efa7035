/*
 * Configures a StripBanner with one fixed message in white on opaque blue and a snowflake icon,
 * adding an object name by which the strip can be looked up.
 */
#include "ui/controls/frozen_banner.h"

const QString FrozenBanner::kText = QStringLiteral(
    "SERVICE FROZEN: every write is refused; viewing continues; gateways enforce from their own store. "
    "Leaving freeze takes two people.");

FrozenBanner::FrozenBanner(QWidget* parent)
    : StripBanner(Options{.text = kText,
                          .background = QColor::fromRgba(0xFF1565C0),
                          .foreground = Qt::white,
                          .icon = IconGlyph::Snowflake},
                  parent) {
  setObjectName(QStringLiteral("frozen-banner"));
}
