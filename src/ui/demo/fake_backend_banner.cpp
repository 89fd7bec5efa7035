/*
 * Configures the shared strip banner with a fixed text, opaque amber and dark brown colours and a
 * flask icon, and names the widget for lookups.
 */
#include "ui/demo/fake_backend_banner.h"

const QString FakeBackendBanner::kText =
    QStringLiteral("FAKE BACKEND — no server. Everything on this screen is simulated in memory.");

FakeBackendBanner::FakeBackendBanner(QWidget* parent)
    : StripBanner(Options{.text = kText,
                          .background = QColor::fromRgba(0xFFFFB300),
                          .foreground = QColor::fromRgba(0xFF3E2700),
                          .icon = IconGlyph::Flask},
                  parent) {
  setObjectName(QStringLiteral("fake-backend-banner"));
}
