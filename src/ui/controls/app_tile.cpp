/*
 * Lays out a list row from start to end: leading slot, texts, trailing control, chevron. The row
 * is a plain widget handed to a Pressable, which fills the tile and carries the tap. The leading
 * slot exists even when empty, so a list can compare leadingWidth across its tiles and pass the
 * largest to reserveLeading to align the titles.
 */
#include "ui/controls/app_tile.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/icon_view.h"
#include "ui/controls/pressable.h"
#include "ui/controls/styled_label.h"

AppTile::AppTile(const Options& options, QWidget* parent) : QWidget(parent) {
  // Decides both whether the Pressable gets an action and whether the chevron shows by default.
  const bool tappable = options.enabled && bool(options.onTap);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(options.padding);
  layout->setSpacing(12);

  m_leadingSlot = new QWidget;
  m_leadingSlot->setObjectName(QStringLiteral("tile-leading"));
  auto* slot = new QHBoxLayout(m_leadingSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_leadingSlot, 0, Qt::AlignVCenter);

  const ColorFn tint = [](const AppColors& c) { return c.tint; };
  QWidget* leading = options.leading;
  if (!leading && options.leadingIcon != IconGlyph::None)
    leading = new IconView(options.leadingIcon, 22, tint);
  if (leading) {
    // Icons in the leading slot take the tile's icon size and tint unless they were given a colour.
    QList<IconView*> icons = leading->findChildren<IconView*>();
    // findChildren leaves out the widget itself, so it is added here; the cast gives null for
    // anything but an IconView, which the loop skips.
    icons.append(qobject_cast<IconView*>(leading));
    for (IconView* icon : std::as_const(icons)) {
      if (!icon) continue;
      icon->setIconSize(22);
      if (!icon->hasColor()) icon->setColor(tint);
    }
    slot->addWidget(leading, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_leading = leading;
  }
  // A hidden slot takes no room in the layout, nor the spacing of 12 after it.
  m_leadingSlot->setVisible(m_leading != nullptr);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new StyledLabel(options.title, StyledLabel::Options{.role = TextRole::Body, .wrap = true});
  title->setObjectName(QStringLiteral("tile-title"));
  texts->addWidget(title);
  if (!options.subtitle.isEmpty()) {
    auto* subtitle =
        new StyledLabel(options.subtitle, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    subtitle->setObjectName(QStringLiteral("tile-subtitle"));
    texts->addWidget(subtitle);
  }
  layout->addLayout(texts, 1);

  if (options.trailing) layout->addWidget(options.trailing, 0, Qt::AlignVCenter);

  if (options.chevron.value_or(tappable)) {
    m_chevron = new IconView(IconGlyph::ChevronRight, 16, [](const AppColors& c) { return c.tertiary; });
    m_chevron->setObjectName(QStringLiteral("tile-chevron"));
    layout->addWidget(m_chevron, 0, Qt::AlignVCenter);
  }

  m_pressable = new Pressable(row, Pressable::Options{.onTap = tappable ? options.onTap : nullptr}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_pressable);

  if (!options.enabled) {
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.45);
    setGraphicsEffect(fade);
  }
  setAccessibleName(options.title);
}

bool AppTile::showsChevron() const {
  return m_chevron != nullptr;
}

int AppTile::leadingWidth() const {
  return m_leading ? m_leading->sizeHint().width() : 0;
}

// With the default padding and a width of 22, a tile without a leading control starts its title at
// 16 + 22 + 12 = 50. A width of 0 hides the empty slot again and the title returns to 16.
void AppTile::reserveLeading(int width) {
  m_leadingSlot->setMinimumWidth(width);
  m_leadingSlot->setVisible(m_leading || width > 0);
}
