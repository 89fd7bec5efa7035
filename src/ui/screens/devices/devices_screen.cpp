/*
 * Feeds one list model from two sources: pages that load fetches, and single devices that the
 * watch hands to merge. Both then refresh the footer and the visible page of the stack from the
 * shared flags m_loading, m_hasMore and m_loadError. A new status, a new account or a reload goes
 * through load(true), which empties the model and raises m_generation so that older answers are
 * dropped. Search is local to the model and sends no request. The constructor builds the controls,
 * lays them out, connects the watch, and only then starts the first load and the watch.
 */
#include "ui/screens/devices/devices_screen.h"

#include <utility>

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QStackedWidget>

#include "api/activation_api.h"
#include "api/backend.h"
#include "ui/controls/app_text_field.h"
#include "ui/controls/icon_action.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/segments.h"
#include "ui/controls/spinner.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tab_stop.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/devices/device_list_model.h"
#include "ui/screens/devices/device_list_view.h"
#include "ui/screens/devices/device_row_delegate.h"
#include "ui/screens/devices/device_watch_loop.h"
#include "ui/screens/devices/devices_footer.h"
#include "ui/screens/devices/live_chip.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 1100;
// Below this width the search and account fields stack.
constexpr int kFieldsSideBySideFrom = 560;
// Not a service status: it stands for no chosen status, becomes an empty m_statusFilter, and
// matchesFilter then admits whatever is neither removed nor revoked.
constexpr int kCurrent = -1;

struct FilterSegment {
  int value;
  const char* label;
};
constexpr FilterSegment kFilterSegments[] = {
    {kCurrent, "Current"},
    {pb::DEVICE_STATUS_ACTIVE, "Active"},
    {pb::DEVICE_STATUS_SUSPENDED, "Suspended"},
    {pb::DEVICE_STATUS_DORMANT, "Dormant"},
    {pb::DEVICE_STATUS_REMOVED, "Removed"},
    {pb::DEVICE_STATUS_REVOKED, "Revoked"},
};

QWidget* centred(QWidget* child) {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  layout->addWidget(child, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

}  // namespace

DevicesScreen::DevicesScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("devices-screen"));
  m_model = new DeviceListModel(this);
  m_watch = new DeviceWatchLoop(m_context.session, m_context.backend->activation(), this);

  m_live = new LiveChip();
  m_reload =
      new IconAction(IconAction::Options{.icon = IconGlyph::Refresh, .hint = QStringLiteral("Reload")});
  m_reload->setObjectName(QStringLiteral("devices-reload"));
  buildFilter();
  buildFields();
  buildList();

  auto* body = new PageBody(kColumnWidth, PageBody::Height::Fill);
  body->addWidget(new LargeTitle(
      LargeTitle::Options{.title = QStringLiteral("Devices"), .trailing = {m_live, m_reload}}));
  body->addWidget(m_filter);
  body->column()->addSpacing(12);
  body->column()->addLayout(m_fields);
  body->column()->addSpacing(8);
  body->addWidget(m_body, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body);

  installShortcuts();
  connect(m_watch, &DeviceWatchLoop::eventReceived, this, &DevicesScreen::merge);
  connect(m_watch, &DeviceWatchLoop::liveChanged, this, &DevicesScreen::updateLive);

  // The list already has its model, so the first footer is put in by hand; later ones follow the
  // model's resets.
  installFooter();
  load(true);
  m_watch->startWatch();
}

void DevicesScreen::buildFilter() {
  QList<Segments::Segment> segments;
  for (const FilterSegment& segment : kFilterSegments)
    segments.append({.value = segment.value, .label = QString::fromLatin1(segment.label)});
  m_filter = new Segments(Segments::Options{
      .segments = segments,
      .selected = kCurrent,
      .onChanged =
          [this](const QVariant& value) {
            const int status = value.toInt();
            chooseStatus(status == kCurrent ? std::nullopt : std::optional(DeviceStatus(status)));
          },
  });
  m_filter->setObjectName(QStringLiteral("devices-filter"));
  m_filter->setAccessibleName(QStringLiteral("Status filter"));
}

void DevicesScreen::buildFields() {
  m_search = new AppTextField(
      AppTextField::Options{.key = QStringLiteral("devices-search"),
                            .placeholder = QStringLiteral("Search loaded devices by id or label"),
                            .prefixIcon = IconGlyph::Search});
  m_search->lineEdit()->installEventFilter(this);
  connect(m_search, &AppTextField::edited, this, [this] { applySearch(); });
  m_searchCount = new StyledLabel(QString(), StyledLabel::Options{.role = TextRole::Footnote});
  m_searchCount->setObjectName(QStringLiteral("devices-search-count"));
  m_searchCount->hide();
  // The account takes effect on submit, not on each edit, because it starts a new request; the
  // search only touches loaded rows.
  m_account = new AppTextField(AppTextField::Options{.key = QStringLiteral("devices-account"),
                                                     .placeholder = QStringLiteral("All accounts"),
                                                     .prefixIcon = IconGlyph::AccountCircle,
                                                     .onSubmit = [this] { applyAccount(); }});
  // Side by side on a wide window, one under the other on a narrow one (resizeEvent).
  m_fields = new QBoxLayout(QBoxLayout::LeftToRight);
  m_fields->setSpacing(10);
  auto* searchRow = new QHBoxLayout();
  searchRow->setSpacing(8);
  searchRow->addWidget(m_search, 1);
  searchRow->addWidget(m_searchCount);
  m_fields->addLayout(searchRow, 3);
  m_fields->addWidget(m_account, 2);
}

void DevicesScreen::buildList() {
  m_list = new DeviceListView();
  m_list->setObjectName(QStringLiteral("devices-list"));
  m_list->setAccessibleName(QStringLiteral("Devices"));
  m_delegate = new DeviceRowDelegate(m_list);
  m_list->setItemDelegate(m_delegate);
  // Before the view's own connections: the view moves its current row away as the row goes.
  connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { noteLeavingRow(first, last); });
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DevicesScreen::passFocusOn);
  m_list->setModel(m_model);
  // The viewport can change width while the screen does not, for instance when a scroll bar
  // appears, and the rows are laid out to the viewport's width.
  m_list->viewport()->installEventFilter(this);
  connect(m_list, &DeviceListView::openRequested, this, &DevicesScreen::openRow);
  // Must come after setModel: slots run in the order they were connected, and the view's own reset
  // drops its index widgets. A footer installed before that would be lost with them.
  connect(m_model, &QAbstractItemModel::modelReset, this, &DevicesScreen::installFooter);

  auto* empty = new StyledLabel(QStringLiteral("No devices match this filter."),
                                StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  empty->setObjectName(QStringLiteral("devices-empty"));
  empty->setAlignment(Qt::AlignCenter);
  auto* spinner = new Spinner(12);
  spinner->setObjectName(QStringLiteral("devices-loading"));
  m_errorPage = new QWidget();
  new QVBoxLayout(m_errorPage);
  m_errorPage->layout()->setContentsMargins(0, 0, 0, 0);
  m_loadingPage = centred(spinner);
  m_emptyPage = centred(empty);
  m_body = new QStackedWidget();
  m_body->addWidget(m_errorPage);
  m_body->addWidget(m_loadingPage);
  m_body->addWidget(m_emptyPage);
  m_body->addWidget(m_list);
}

// Runs while the rows are still in the model, so their neighbours can be read. With five devices
// shown, removing row 2 notes the id of row 3; removing row 4 finds nothing after it and also
// notes row 3. An id is kept because row numbers shift with the removal.
void DevicesScreen::noteLeavingRow(int first, int last) {
  m_focusAfterRemoval.reset();
  const int current = m_list->currentIndex().row();
  if (!m_list->hasFocus() || current < first || current > last) return;
  // As on the proposals' list: the next device takes the place, the one before it when the last
  // went. The view alone would move to the one before.
  if (last + 1 < m_model->shownCount())
    m_focusAfterRemoval = m_model->idAt(last + 1);
  else if (first > 0)
    m_focusAfterRemoval = m_model->idAt(first - 1);
  else
    m_focusAfterRemoval = QString();
}

void DevicesScreen::passFocusOn() {
  if (!m_focusAfterRemoval) return;
  const QString id = *std::exchange(m_focusAfterRemoval, std::nullopt);
  if (!id.isEmpty()) {
    // The row is looked up again by id, since a device that followed the removed rows has moved
    // up.
    m_list->setCurrentIndex(m_model->index(m_model->rowOf(id)));
    return;
  }
  // The list is empty: the page's first control takes the focus before the list gives way.
  if (QWidget* first = firstTabStopIn(this, m_list)) first->setFocus(Qt::OtherFocusReason);
}

void DevicesScreen::installShortcuts() {
  auto* reloadKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(reloadKey, &QShortcut::activated, this, [this] {
    if (!m_loading) load(true);
  });
  auto* searchKey = new QShortcut(QKeySequence::Find, this);
  searchKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(searchKey, &QShortcut::activated, this, &DevicesScreen::focusSearch);
}

// The watch is a child of the screen, but children are deleted by the base class destructor, when
// this class's own members are already gone.
DevicesScreen::~DevicesScreen() {
  // The watch and its timer end before anything they report to goes.
  delete m_watch;
}

// The account must match exactly, then a chosen status decides alone. With none chosen, a
// suspended device passes and a revoked one does not, so merge takes the revoked one out of the
// list.
bool DevicesScreen::matchesFilter(const Device& device) const {
  if (!m_accountFilter.isEmpty() && QString::fromStdString(device.account_id()) != m_accountFilter)
    return false;
  if (m_statusFilter) return device.status() == *m_statusFilter;
  return device.status() != pb::DEVICE_STATUS_REMOVED && device.status() != pb::DEVICE_STATUS_REVOKED;
}

// Runs as a coroutine: the part up to co_await happens within the call, the rest when the answer
// arrives. This class's own calls for a further page test m_loading first; a reset may overlap a
// running request and supersedes it.
QCoro::Task<> DevicesScreen::load(bool reset) {
  // The screen may be destroyed during the wait; the guard then turns null and no member is
  // touched.
  QPointer guard(this);
  if (reset) {
    ++m_generation;
    m_model->clear();
    m_pageToken.clear();
  }
  m_loading = true;
  updateFooter();
  updateBody();

  // Copied before the wait, since a reset may change the members meanwhile. If a request goes out
  // at generation 1 and a new filter raises it to 2, the first answer finds 1 against 2 and
  // returns without clearing m_loading, which now belongs to the second request.
  const quint64 generation = m_generation;
  const QString pageToken = m_pageToken;
  QList<DeviceStatus> statuses;
  if (m_statusFilter) statuses.append(*m_statusFilter);
  const QString accountId = m_accountFilter;
  ActivationApi* api = m_context.backend->activation();
  std::optional<pb::ListDevicesResponse> page;
  std::exception_ptr failure;
  try {
    page = co_await api->listDevices(pageToken, statuses, accountId);
  } catch (...) {
    failure = std::current_exception();
  }
  // A reset since the request began has started a new first page; this answer belongs to none.
  if (!guard || generation != m_generation) co_return;
  if (page) {
    m_model->appendPage(page->devices());
    m_pageToken = QString::fromStdString(page->next_page_token());
    // An empty token means the last page has come; the footer then shows the count instead of the
    // button.
    m_hasMore = !m_pageToken.isEmpty();
    m_loadError = nullptr;
  } else {
    // The page token stays as it was, so the footer can ask for the same page again.
    m_loadError = failure;
  }
  m_loading = false;
  updateFooter();
  updateBody();
  updateSearchCount();
}

// Brings one reported device in line with the filter. Under Active, a device that has become
// suspended no longer matches and its row is removed; one that matches is inserted or updated.
void DevicesScreen::merge(const Device& device) {
  if (matchesFilter(device))
    m_model->upsertFirst(device);
  else
    m_model->remove(QString::fromStdString(device.id()));
  updateLive();
  updateFooter();
  updateBody();
  if (!m_model->search().isEmpty()) updateSearchCount();
}

void DevicesScreen::chooseStatus(std::optional<DeviceStatus> status) {
  m_statusFilter = status;
  m_filter->setSelected(status ? int(*status) : kCurrent);
  load(true);
}

void DevicesScreen::applyAccount() {
  m_accountFilter = m_account->text().trimmed();
  load(true);
}

void DevicesScreen::applySearch() {
  m_model->setSearch(m_search->text().trimmed());
  updateSearchCount();
}

void DevicesScreen::focusSearch() {
  m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
  m_search->lineEdit()->selectAll();
}

void DevicesScreen::openRow(const QModelIndex& index) {
  if (!index.isValid() || !isVisible()) return;
  if (m_model->isFooter(index)) {
    // The footer can be opened as a row as well as through its button, so the same test stands in
    // both places.
    if (m_hasMore && !m_loading) load(false);
    return;
  }
  const QString id = index.data(DeviceListModel::DeviceIdRole).toString();
  if (!id.isEmpty()) DeviceDetailScreen::open(m_context, id, QStringLiteral("Devices"));
}

// The error, loading and empty pages are used only while the model holds no device. Once rows are
// loaded, a failed further page leaves the list on show.
void DevicesScreen::updateBody() {
  QWidget* page = m_list;
  const bool empty = m_model->deviceCount() == 0;
  if (empty && m_loadError) {
    page = m_errorPage;
    QLayout* layout = m_errorPage->layout();
    // The old pane may be the one whose Retry is being handled right now: it goes once that is over.
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        old->hide();
        old->deleteLater();
      }
      // takeAt passes the layout item to the caller, and deleting it does not delete the widget.
      delete item;
    }
    layout->addWidget(new ErrorPane(m_loadError, [this] { load(true); }));
  } else if (empty && m_loading) {
    page = m_loadingPage;
  } else if (empty) {
    page = m_emptyPage;
  }
  m_body->setCurrentWidget(page);
  m_reload->setAction(m_loading ? std::function<void()>() : [this] { load(true); });
}

void DevicesScreen::updateFooter() {
  m_model->setFooter({.hasMore = m_hasMore, .loading = m_loading});
  // The text is read after setFooter so that it fits the new state; m_footer is null when the view
  // has deleted the widget and no new one is in yet.
  if (m_footer) m_footer->setState(m_hasMore, m_loading, m_model->footerText());
}

void DevicesScreen::installFooter() {
  auto* footer = new DevicesFooter([this] {
    if (m_hasMore && !m_loading) load(false);
  });
  // The view owns the footer from here on and deletes it on a reset, which is why m_footer is a
  // QPointer.
  m_list->setIndexWidget(m_model->index(m_model->footerRow()), footer);
  m_footer = footer;
  updateFooter();
}

void DevicesScreen::updateLive() {
  m_live->setState(m_watch->isLive(), m_watch->eventCount());
}

void DevicesScreen::updateSearchCount() {
  const bool searching = !m_model->search().isEmpty();
  m_searchCount->setVisible(searching);
  if (searching)
    m_searchCount->setText(QString::number(m_model->shownCount()) + QStringLiteral(" match(es)"));
}

// Two widths count here: the window's for the kind of row and the screen's own for the fields. In
// a window of 950 with a screen of 550, the rows are wide while the fields stack.
void DevicesScreen::relayoutRows() {
  const bool wide = window()->width() >= kWideFrom;
  // A new row height lays the items out again; a new layout at the same height only repaints.
  if (m_delegate->setGeometry(m_list->viewport()->width(), wide)) m_list->doItemsLayout();
  m_list->viewport()->update();
  m_fields->setDirection(width() >= kFieldsSideBySideFrom ? QBoxLayout::LeftToRight
                                                          : QBoxLayout::TopToBottom);
}

void DevicesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayoutRows();
}

void DevicesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  relayoutRows();
}

bool DevicesScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
    relayoutRows();
  } else if (watched == m_search->lineEdit() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape clears a filled search and goes no further; with an empty field it passes on to
    // whoever else handles it.
    if (key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
      m_search->setText(QString());
      applySearch();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
