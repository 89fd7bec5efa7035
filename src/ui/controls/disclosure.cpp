/*
 * Puts a pressable tile above a body that setOpen makes, shows and hides. Both the constructor and
 * taps go through setOpen, so the chevron, the tile's expanded state and the body change together.
 */
#include "ui/controls/disclosure.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"
#include "ui/controls/open_chevron.h"
#include "ui/controls/pressable.h"
#include "ui/controls/tile_row.h"

Disclosure::Disclosure(Options options, QWidget* parent)
    : QWidget(parent),
      m_makeBody(std::move(options.body)),
      m_title(options.title),
      m_chevron(new OpenChevron(OpenChevron::Turns{.closed = 90, .open = -90})) {
  m_chevron->setObjectName(QStringLiteral("disclosure-chevron"));
  setObjectName(options.key);
  QWidget* row = tileRow(TileParts{.leading = options.leading,
                                   .title = options.title,
                                   .subtitle = options.subtitle,
                                   .trailing = m_chevron});
  m_tile = new Pressable(row, Pressable::Options{.onTap = [this] { setOpen(!m_open); }});
  m_tile->setObjectName(QStringLiteral("disclosure-tile"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  m_column->addWidget(m_tile);
  // Runs even for a closed start, to set the chevron and the tile; toggled is then not emitted, as
  // nothing changed.
  setOpen(options.open);
}

void Disclosure::setOpen(bool open) {
  const bool changed = open != m_open;
  m_open = open;
  m_chevron->setOpen(open);
  // Once made, the body is kept and just hidden on closing. If the maker returns null, the next
  // opening asks it again.
  if (open && !m_body && m_makeBody) {
    m_body = m_makeBody();
    if (m_body) {
      if (m_body->objectName().isEmpty()) m_body->setObjectName(QStringLiteral("disclosure-body"));
      m_column->addWidget(m_body);
    }
  }
  if (m_body) m_body->setVisible(open);
  m_tile->setExpanded(open);
  // Emitted last, so a slot finds the body already in place.
  if (changed) emit toggled(open);
}
