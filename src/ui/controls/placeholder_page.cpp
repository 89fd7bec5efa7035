/*
 * Builds a titled page in a PageBody column, with a wrapped footnote that repeats the title in a
 * sentence.
 */
#include "ui/controls/placeholder_page.h"

#include <QVBoxLayout>

#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/styled_label.h"

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent) {
  // The object name carries the title, so each destination's placeholder can be found by its own
  // name.
  setObjectName(QStringLiteral("placeholder-") + title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* body = new PageBody(760);
  body->addWidget(new LargeTitle(LargeTitle::Options{.title = title}));
  body->addWidget(new StyledLabel(QStringLiteral("%1 is not available in this build yet.").arg(title),
                                  StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));
  // The stretch takes the spare height, keeping both texts at the top.
  body->column()->addStretch(1);
  layout->addWidget(body);
}
