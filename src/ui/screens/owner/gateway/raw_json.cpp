/*
 * Stacks a tappable title row over a body inside a card. Taps and the constructor both go through
 * setOpen, which keeps the open flag, the body's visibility and the chevron in step; folding hides
 * the body widget without destroying it, so its text stays.
 */
#include "ui/screens/owner/gateway/raw_json.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/mono.h"
#include "ui/controls/pressable.h"
#include "ui/controls/styled_label.h"
#include "ui/screens/owner/gateway/raw_body_view.h"

namespace {

// The embedded icon font's expand_less and expand_more chevrons.
constexpr auto kChevronUp = static_cast<IconGlyph>(0xe5ce);
constexpr auto kChevronDown = static_cast<IconGlyph>(0xe5cf);

}  // namespace

RawJson::RawJson(const QString& label, const QString& body, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("raw-json"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* titleRow = new QWidget;
  auto* row = new QHBoxLayout(titleRow);
  row->setContentsMargins(4, 6, 4, 6);
  auto* title = new Mono(label, 13);
  title->setObjectName(QStringLiteral("raw-json-label"));
  row->addWidget(title, 1);
  m_chevron = new IconView(kChevronUp, 16, [](const AppColors& colors) { return colors.tertiary; });
  row->addWidget(m_chevron);
  auto* toggle =
      new Pressable(titleRow, Pressable::Options{.onTap = [this] { setOpen(!m_open); }, .radius = 8});
  toggle->setObjectName(QStringLiteral("raw-json-toggle"));

  // Holds for a null string as well as an empty one. A body of one space is not empty and is shown
  // as received.
  if (body.isEmpty()) {
    m_body = new StyledLabel(QString::fromLatin1(kNoBody), StyledLabel::Options{.role = TextRole::Footnote});
  } else {
    m_body = new RawBodyView(body);
  }

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(toggle);
  column->addWidget(m_body);
  outer->addWidget(new AppCard(AppCard::Options{.child = content, .padding = QMargins(12, 10, 12, 12)}));
  // Runs last because it needs the body and the chevron, and by now the body has a parent: shown
  // without one, a widget opens as a window of its own.
  setOpen(true);
}

void RawJson::setOpen(bool open) {
  m_open = open;
  m_body->setVisible(open);
  m_chevron->setGlyph(open ? kChevronUp : kChevronDown);
}
