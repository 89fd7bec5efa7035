/*
 * Centres a button and a label in one row, and setState shows just one of them, giving it the
 * text: the button while more pages remain, the label once the list has ended.
 */
#include "ui/screens/devices/devices_footer.h"

#include <QHBoxLayout>

#include "ui/controls/secondary_button.h"
#include "ui/controls/styled_label.h"

DevicesFooter::DevicesFooter(std::function<void()> loadMore, QWidget* parent)
    : QWidget(parent), m_loadMore(std::move(loadMore)) {
  setObjectName(QStringLiteral("devices-footer"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_more = new SecondaryButton(SecondaryButton::Options{.label = QStringLiteral("Load more")});
  m_more->setObjectName(QStringLiteral("devices-more"));
  m_count = new StyledLabel(QString(), StyledLabel::Options{.role = TextRole::Footnote});
  m_count->setObjectName(QStringLiteral("devices-count"));
  m_count->setAlignment(Qt::AlignCenter);
  row->addStretch(1);
  row->addWidget(m_more);
  row->addWidget(m_count);
  row->addStretch(1);
}

void DevicesFooter::setState(bool hasMore, bool loading, const QString& text) {
  m_more->setVisible(hasMore);
  m_count->setVisible(!hasMore);
  if (hasMore) {
    m_more->setLabel(text);
    // An empty function leaves the button without an action during a load, so pressing it again
    // cannot ask for the same page twice.
    m_more->setAction(loading ? std::function<void()>() : m_loadMore);
  } else {
    m_count->setText(text);
  }
}
