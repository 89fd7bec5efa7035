#include "ui/controls/nav_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/app_colors.h"
#include "ui/controls/hairline.h"
#include "ui/controls/styled_label.h"

namespace {

// The room between the leading and trailing controls. It places the title at the centre of the
// whole bar, and moves it aside only as far as it must to stay clear of the controls; a title wider
// than the room fills it and is cut with an ellipsis.
class TitleSlot final : public QWidget {
 public:
  TitleSlot(StyledLabel* title, QWidget* bar) : m_title(title), m_bar(bar) {
    m_title->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }

  QSize sizeHint() const override { return m_title->sizeHint(); }
  QSize minimumSizeHint() const override { return {0, m_title->sizeHint().height()}; }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show ||
        event->type() == QEvent::LayoutRequest)
      place();
    return QWidget::event(event);
  }

 private:
  void place() {
    const int natural = m_title->sizeHint().width();
    const int shown = qMin(natural, width());
    const int barCentre = m_bar->width() / 2 - mapTo(m_bar, QPoint(0, 0)).x();
    const int x = qBound(0, barCentre - shown / 2, width() - shown);
    m_title->setGeometry(x, 0, shown, height());
  }

  StyledLabel* m_title;
  QWidget* m_bar;
};

}  // namespace

NavBar::NavBar(const Options& options, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(14, 6, 10, 6);
  row->setSpacing(10);

  if (options.leading) row->addWidget(options.leading);
  QWidget* middle = options.middle;
  if (!middle) {
    auto* title =
        new StyledLabel(options.title, StyledLabel::Options{.role = TextRole::Headline, .elide = true});
    title->setObjectName(QStringLiteral("nav-bar-title"));
    title->setAlignment(Qt::AlignCenter);
    middle = new TitleSlot(title, bar);
  }
  row->addWidget(middle, 1);
  for (QWidget* trailing : options.trailing) row->addWidget(trailing);

  bar->setMinimumHeight(52);
  column->addWidget(bar);
  column->addWidget(new Hairline());
}

void NavBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const AppColors colors = AppColors::of(this);
  painter.fillRect(rect(), colors.card);
}
