/*
 * Puts an optional leading widget, a middle and trailing widgets in a row above a hairline, on the
 * card colour. A middle widget passed in replaces the title.
 */
#include "ui/screens/nav_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/hairline.h"
#include "ui/controls/styled_label.h"

NavBar::NavBar(const Options& options, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(14, 6, 10, 6);
  row->setSpacing(10);

  if (options.leading) row->addWidget(options.leading);
  QWidget* middle = options.middle;
  if (!middle) {
    auto* title =
        new StyledLabel(options.title, StyledLabel::Options{.role = TextRole::Headline, .elide = true});
    title->setAlignment(Qt::AlignCenter);
    middle = title;
  }
  // Only the middle stretches, so the controls keep their own width and a long title is cut short
  // rather than pushing them out.
  row->addWidget(middle, 1);
  for (QWidget* trailing : options.trailing) row->addWidget(trailing);
  // Keep a centred title centred when only one side has controls.
  if (!options.leading && options.trailing.isEmpty()) row->addSpacing(0);

  auto* bar = new QWidget();
  bar->setLayout(row);
  bar->setMinimumHeight(52);
  column->addWidget(bar);
  column->addWidget(new Hairline());
}

void NavBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Looked up at each paint, so a repaint is enough to follow changed colours.
  const AppColors colors = AppColors::of(this);
  painter.fillRect(rect(), colors.card);
}
