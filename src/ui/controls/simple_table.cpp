#include "ui/controls/simple_table.h"

#include <QGridLayout>
#include <QPainter>
#include <QScrollBar>

#include "ui/controls/accessible_kit.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/focus_ring.h"
#include "ui/controls/keyboard_focus.h"
#include "ui/controls/styled_label.h"

namespace {

constexpr int kPadH = 10;
constexpr int kPadV = 9;

// The grid paints a separator under every row, and the focus ring over the part in view while the
// table has keyboard focus (it takes focus only while it can scroll).
class TableGrid final : public QWidget {
 public:
  void setFocusSource(const KeyboardFocus* focus, const QWidget* viewport) {
    m_focus = focus;
    m_viewport = viewport;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto* grid = static_cast<QGridLayout*>(layout());
    if (!grid) return;
    QPainter painter(this);
    const QColor color = AppColors::of(this).separator;
    const qreal thickness = 1.0 / devicePixelRatioF();
    for (int row = 0; row < grid->rowCount(); ++row) {
      const QRect rowRect = grid->cellRect(row, 0).united(grid->cellRect(row, grid->columnCount() - 1));
      if (rowRect.isValid())
        painter.fillRect(QRectF(0, rowRect.bottom() + 1 - thickness, width(), thickness), color);
    }
    if (m_focus && m_focus->shown()) {
      const QRect inView(mapFrom(m_viewport, QPoint(0, 0)), m_viewport->size());
      FocusRing::paint(painter, QRectF(inView.intersected(rect())), 8, AppColors::of(this));
    }
  }

 private:
  const KeyboardFocus* m_focus = nullptr;
  const QWidget* m_viewport = nullptr;
};

QWidget* padded(QWidget* content, Qt::Alignment alignment) {
  auto* cell = new QWidget;
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
  layout->setSpacing(0);
  if (content) layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
  return cell;
}

}  // namespace

SimpleTable::SimpleTable(const Options& options, QWidget* parent)
    : QScrollArea(parent), m_grid(new TableGrid), m_pinnedBar(new QScrollBar(Qt::Horizontal, this)) {
  // While it scrolls sideways it takes the focus; a screen reader then hears a table of its columns.
  setAccessibleRole(this, QAccessible::Table);
  setAccessibleName(QStringLiteral("Table: ") + options.columns.join(QStringLiteral(", ")));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  m_grid->setAutoFillBackground(false);
  m_layout = new QGridLayout(m_grid);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);

  const auto alignmentOf = [&options](int column) -> Qt::Alignment {
    return options.rightAligned.contains(column) ? Qt::AlignRight : Qt::AlignLeft;
  };
  for (int column = 0; column < options.columns.size(); ++column) {
    auto* title = new StyledLabel(
        options.columns[column],
        StyledLabel::Options{.role = TextRole::GroupHeader, .weight = QFont::DemiBold, .upperCase = true});
    title->setObjectName(QStringLiteral("table-header"));
    m_layout->addWidget(padded(title, alignmentOf(column)), 0, column);
  }
  for (const QList<QWidget*>& row : options.rows) {
    ++m_rows;
    for (int column = 0; column < row.size(); ++column)
      m_layout->addWidget(padded(row[column], alignmentOf(column)), m_rows, column);
  }
  // The last column takes the spare width so that the separators run edge to edge.
  if (!options.columns.isEmpty()) m_layout->setColumnStretch(int(options.columns.size()) - 1, 1);
  setWidget(m_grid);
  // setWidget turns background filling on; the table shows whatever it sits on.
  m_grid->setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* focus = new KeyboardFocus(this);
  static_cast<TableGrid*>(m_grid)->setFocusSource(focus, viewport());
  // Arrow keys scroll the table, so it is a focus stop exactly while there is something to scroll.
  setFocusPolicy(Qt::NoFocus);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int maximum) { setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::NoFocus); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_grid, qOverload<>(&QWidget::update));

  // The pinned bar is the table's own bar seen elsewhere: one range, one value.
  m_pinnedBar->setObjectName(QStringLiteral("table-pinned-scroll"));
  m_pinnedBar->setAccessibleName(QStringLiteral("Table columns"));
  m_pinnedBar->setFocusPolicy(Qt::NoFocus);
  // Opaque: it lies over the rows.
  m_pinnedBar->setAutoFillBackground(true);
  m_pinnedBar->hide();
  QScrollBar* own = horizontalScrollBar();
  connect(own, &QScrollBar::rangeChanged, m_pinnedBar, [this, own](int minimum, int maximum) {
    m_pinnedBar->setRange(minimum, maximum);
    m_pinnedBar->setPageStep(own->pageStep());
    m_pinnedBar->setSingleStep(own->singleStep());
    placePinnedBar();
  });
  connect(own, &QScrollBar::valueChanged, m_pinnedBar, &QScrollBar::setValue);
  connect(m_pinnedBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  fitHeight();
}

void SimpleTable::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  followPage();
  placePinnedBar();
}

void SimpleTable::followPage() {
  QAbstractScrollArea* page = nullptr;
  for (QWidget* above = parentWidget(); above && !page; above = above->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(above); area && area->viewport()->isAncestorOf(this))
      page = area;
  if (page == m_page) return;
  if (m_page) {
    m_page->viewport()->removeEventFilter(this);
    m_page->verticalScrollBar()->disconnect(this);
  }
  m_page = page;
  if (!page) return;
  page->viewport()->installEventFilter(this);
  connect(page->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePinnedBar(); });
}

bool SimpleTable::eventFilter(QObject* watched, QEvent* event) {
  if (m_page && watched == m_page->viewport() && event->type() == QEvent::Resize) placePinnedBar();
  return QScrollArea::eventFilter(watched, event);
}

void SimpleTable::placePinnedBar() {
  const bool overflow = horizontalScrollBar()->maximum() > 0;
  const int bar = horizontalScrollBar()->sizeHint().height();
  QRect shown = rect();
  if (m_page) {
    const QWidget* pageView = m_page->viewport();
    shown &= QRect(mapFrom(pageView, QPoint(0, 0)), pageView->size());
  }
  // Pinned only while the table's own bar is out of sight and some rows above it are in sight.
  const bool pinned = overflow && shown.bottom() < height() - 1 && shown.height() > 2 * bar;
  if (pinned) {
    const QRect place(viewport()->x(), shown.bottom() + 1 - bar, viewport()->width(), bar);
    if (m_pinnedBar->geometry() != place) m_pinnedBar->setGeometry(place);
    m_pinnedBar->raise();
  }
  if (m_pinnedBar->isVisibleTo(this) != pinned) m_pinnedBar->setVisible(pinned);
}

void SimpleTable::fitHeight() {
  // The table never scrolls vertically: it is as tall as its rows, plus the horizontal scroll bar
  // while the rows are wider than the space.
  const bool overflow = m_grid->minimumSizeHint().width() > viewport()->width();
  const int bar = overflow ? horizontalScrollBar()->sizeHint().height() : 0;
  setFixedHeight(m_grid->sizeHint().height() + bar);
}

void SimpleTable::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
  placePinnedBar();
}

QWidget* SimpleTable::cell(int row, int column) const {
  QLayoutItem* item = m_layout->itemAtPosition(row + 1, column);
  if (!item || !item->widget() || !item->widget()->layout() || item->widget()->layout()->count() == 0)
    return nullptr;
  return item->widget()->layout()->itemAt(0)->widget();
}

QWidget* SimpleTable::textCell(const QString& text) {
  return new StyledLabel(text, StyledLabel::Options{.role = TextRole::Body});
}

QSize SimpleTable::sizeHint() const {
  return {m_grid->sizeHint().width(), height()};
}

QSize SimpleTable::minimumSizeHint() const {
  return {qMin(m_grid->sizeHint().width(), 120), height()};
}
