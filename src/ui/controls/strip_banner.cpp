/*
 * Builds a row of an optional icon and a wrapping label over a background that the paint handler
 * fills. The options are copied, since painting needs the background after the constructor
 * returns.
 */
#include "ui/controls/strip_banner.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/controls/icon_view.h"
#include "ui/controls/styled_label.h"

StripBanner::StripBanner(const Options& options, QWidget* parent) : QWidget(parent), m_options(options) {
  // As high as its text wraps to at the width it gets.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  const QColor foreground = options.foreground;
  // Icon and label take a colour function, so the fixed colour is wrapped in one that ignores the
  // palette colours passed to it. It captures a copy and does not depend on the caller's options
  // staying alive.
  const ColorFn color = [foreground](const AppColors&) { return foreground; };
  if (options.icon != IconGlyph::None)
    row->addWidget(new IconView(options.icon, 17, color, this), 0, Qt::AlignTop);
  auto* label = new StyledLabel(options.text,
                                StyledLabel::Options{.role = TextRole::Footnote,
                                                     .weight = QFont::Bold,
                                                     .letterSpacing = 0.1,
                                                     .color = color,
                                                     .wrap = true},
                                this);
  label->setObjectName(QStringLiteral("banner-text"));
  row->addWidget(label, 1);
  setAccessibleName(options.text);
}

void StripBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_options.background);
}
