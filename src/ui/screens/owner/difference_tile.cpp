/*
 * Builds one read-only tile from a difference, entirely in the constructor. The repaired flag
 * picks the icon, its color and its object name, and adds a suffix to the subtitle; the message is
 * not kept, so a changed difference needs a new tile.
 */
#include "ui/screens/owner/difference_tile.h"

#include <QVBoxLayout>

#include "ui/controls/icon_view.h"
#include "ui/controls/mono.h"
#include "ui/controls/tile_row.h"
#include "ui/controls/tone_chip.h"

namespace {

// The quotes keep an empty value visible: a device missing a value on one side reads as "" instead
// of a gap after the label.
QString quoted(const std::string& value) {
  return QLatin1Char('"') + QString::fromStdString(value) + QLatin1Char('"');
}

}  // namespace

DifferenceTile::DifferenceTile(const varnet::activation::v1::Difference& difference, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("difference-tile"));
  const bool repaired = difference.repaired();
  auto* icon = repaired ? new IconView(IconGlyph::Build, 22, [](const AppColors& c) { return c.tint; })
                        : new IconView(IconGlyph::Warning, 22, [](const AppColors& c) { return c.warning; });
  icon->setObjectName(repaired ? QStringLiteral("difference-repaired") : QStringLiteral("difference-open"));

  auto* device = new Mono(QString::fromStdString(difference.device_id()), 12);
  // Without this a label may guess the format from its content, and an id that looks like markup
  // would be rendered instead of shown as it is.
  device->setTextFormat(Qt::PlainText);
  device->setObjectName(QStringLiteral("difference-device"));
  auto* field = new ToneChip(
      ToneChip::Options{.label = QString::fromStdString(difference.field()), .tone = QStringLiteral("warn")});
  field->setObjectName(QStringLiteral("difference-field"));
  auto* title = titleRow({device, field, new QWidget});

  // Both values are printed even when repaired, so the tile still tells what differed.
  QString subtitle = QStringLiteral("service: ") + quoted(difference.service_value()) +
                     QStringLiteral("   gateway: ") + quoted(difference.gateway_value());
  if (repaired) subtitle += QStringLiteral("   (repaired)");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tileRow(TileParts{.leading = icon, .title = title, .subtitle = subtitle}));
}
