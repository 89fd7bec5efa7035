/*
 * Assembles an icon and a wrapping title inside a card, passing colours as functions of the table
 * rather than fixed values. The icon and title share one foreground function, so they match.
 */
#include "ui/controls/notice.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/styled_label.h"

Notice::Notice(const QString& title, IconGlyph icon, const QString& tone, QWidget* parent) : QWidget(parent) {
  // The tone is captured by value because IconView keeps the function and calls it while painting,
  // after the constructor has returned.
  const ColorFn foreground = [tone](const AppColors& c) { return c.tone(tone).foreground; };
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new IconView(icon, 20, foreground), 0, Qt::AlignTop);
  auto* label = new StyledLabel(
      title, StyledLabel::Options{.role = TextRole::Headline, .color = foreground, .wrap = true});
  label->setObjectName(QStringLiteral("notice-title"));
  row->addWidget(label, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(AppCard::Options{
      .child = content,
      .background = [tone](const AppColors& c) { return c.tone(tone).background; },
      .padding = QMargins(12, 12, 12, 12),
      .margin = QMargins(0, 0, 0, 10),
  }));
  // The title text sits in a child label, so the notice itself needs a name for assistive tools.
  setAccessibleName(title);
}
