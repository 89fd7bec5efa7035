#include "ui/controls/disclosure.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"
#include "ui/controls/pressable.h"
#include "ui/controls/tile_row.h"

// The forward chevron turned to point up (open) or down (closed), in the tertiary colour.
class Disclosure::Chevron final : public QWidget {
 public:
  Chevron() {
    setObjectName(QStringLiteral("disclosure-chevron"));
    setFixedSize(16, 16);
  }

  void setOpen(bool open) {
    m_open = open;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_open ? -90 : 90);
    Icon::paint(painter, QRectF(-8, -8, 16, 16), IconGlyph::ChevronRight, AppColors::of(this).tertiary);
  }

 private:
  bool m_open = false;
};

Disclosure::Disclosure(Options options, QWidget* parent)
    : QWidget(parent), m_makeBody(std::move(options.body)), m_title(options.title), m_chevron(new Chevron) {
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
  setOpen(options.open);
}

void Disclosure::setOpen(bool open) {
  const bool changed = open != m_open;
  m_open = open;
  m_chevron->setOpen(open);
  if (open && !m_body && m_makeBody) {
    m_body = m_makeBody();
    if (m_body) {
      if (m_body->objectName().isEmpty()) m_body->setObjectName(QStringLiteral("disclosure-body"));
      m_column->addWidget(m_body);
    }
  }
  if (m_body) m_body->setVisible(open);
  m_tile->setExpanded(open);
  if (changed) emit toggled(open);
}
