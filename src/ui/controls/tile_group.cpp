/*
 * Builds a column of an optional header and a card, whose inner stack receives the tiles. Tiles
 * given at construction and those added later both go through addTile, which places the separators
 * and realigns the titles of the whole group.
 */
#include "ui/controls/tile_group.h"

#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/hairline.h"
#include "ui/controls/styled_label.h"

TileGroup::TileGroup(const Options& options, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(options.padding);
  layout->setSpacing(6);
  if (!options.header.isEmpty()) {
    auto* header = new StyledLabel(options.header,
                                   StyledLabel::Options{.role = TextRole::GroupHeader, .upperCase = true});
    header->setObjectName(QStringLiteral("group-header"));
    header->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(header);
  }
  auto* stack = new QWidget;
  m_stack = new QVBoxLayout(stack);
  m_stack->setContentsMargins(0, 0, 0, 0);
  m_stack->setSpacing(0);
  layout->addWidget(
      new AppCard(AppCard::Options{.child = stack, .padding = QMargins(), .margin = QMargins()}));
  // Needs m_stack, so it comes after the stack is built.
  for (QWidget* tile : options.tiles) addTile(tile);
}

void TileGroup::addTile(QWidget* tile) {
  // The hairline goes before each tile but the first, so none trails the last one.
  if (m_count > 0) m_stack->addWidget(new Hairline(Hairline::Options{.startInset = 16, .endInset = 16}));
  m_stack->addWidget(tile);
  m_tiles.append(tile);
  ++m_count;
  alignTitles();
}

void TileGroup::alignTitles() {
  QList<AppTile*> tiles;
  for (QWidget* tile : std::as_const(m_tiles)) {
    // The list holds QPointers, so a tile deleted elsewhere reads as null here.
    if (!tile) continue;
    auto* appTile = qobject_cast<AppTile*>(tile);
    // A tile may be a wrapper, in which case the first AppTile inside it stands for it.
    if (!appTile) appTile = tile->findChild<AppTile*>();
    if (appTile) tiles.append(appTile);
  }
  int width = 0;
  // Leading widths of 0, 24 and 30 make every tile reserve 30.
  for (const AppTile* tile : std::as_const(tiles)) width = qMax(width, tile->leadingWidth());
  for (AppTile* tile : std::as_const(tiles)) tile->reserveLeading(width);
}
