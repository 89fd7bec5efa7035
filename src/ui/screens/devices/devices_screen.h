#pragma once

#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "ui/frame/app_context.h"

class AppTextField;
class DeviceListModel;
class DeviceListView;
class DeviceRowDelegate;
class DeviceWatchLoop;
class IconAction;
class LiveChip;
class QBoxLayout;
class QStackedWidget;
class Segments;
class StyledLabel;
class DevicesFooter;

// The "Devices" destination: the operator's devices page by page, filtered by status (and, when
// one is typed, by account), kept current by the live device watch, which updates, inserts and
// removes rows as the service reports changes. A search field narrows the loaded rows by id or
// label without asking the service. A row opens the device's page. Built afresh each time the
// destination is chosen: first page again, watch from the start.
class DevicesScreen final : public QWidget {
  Q_OBJECT

 public:
  using Device = varnet::activation::v1::Device;
  using DeviceStatus = varnet::activation::v1::DeviceStatus;

  static constexpr int kWideFrom = 900;

  explicit DevicesScreen(const AppContext& context, QWidget* parent = nullptr);
  ~DevicesScreen() override;

  // Fetches one page; with reset the list starts over from the first page. An answer to a request
  // made before a later reset is dropped whole.
  QCoro::Task<> load(bool reset = false);
  // Whether a device belongs in the list under the status filter (and the account filter).
  bool matchesFilter(const Device& device) const;

  std::optional<DeviceStatus> statusFilter() const { return m_statusFilter; }
  QString accountFilter() const { return m_accountFilter; }
  bool isLoading() const { return m_loading; }
  bool hasMore() const { return m_hasMore; }
  DeviceListModel* model() const { return m_model; }
  DeviceWatchLoop* watchLoop() const { return m_watch; }
  DeviceRowDelegate* delegate() const { return m_delegate; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The parts of the page, made before they are laid out: the status filter, the search and
  // account fields, the list with its loading, empty and error states.
  void buildFilter();
  void buildFields();
  void buildList();
  void installShortcuts();
  void merge(const Device& device);
  void chooseStatus(std::optional<DeviceStatus> status);
  void applyAccount();
  void applySearch();
  void focusSearch();
  void openRow(const QModelIndex& index);
  void updateBody();
  void updateFooter();
  void updateLive();
  void updateSearchCount();
  void relayoutRows();
  void installFooter();
  // The row with the keyboard focus leaving the list: noted before it goes, passed on after.
  void noteLeavingRow(int first, int last);
  void passFocusOn();

  AppContext m_context;
  DeviceListModel* m_model;
  DeviceWatchLoop* m_watch;
  LiveChip* m_live;
  IconAction* m_reload;
  Segments* m_filter;
  AppTextField* m_search;
  StyledLabel* m_searchCount;
  AppTextField* m_account;
  QBoxLayout* m_fields;
  QStackedWidget* m_body;
  QWidget* m_errorPage;
  QWidget* m_loadingPage;
  QWidget* m_emptyPage;
  DeviceListView* m_list;
  // Where the focus goes once the focused row has left: the device after it, or before it, or
  // (empty) the page's first control.
  std::optional<QString> m_focusAfterRemoval;
  DeviceRowDelegate* m_delegate;
  QPointer<DevicesFooter> m_footer;

  QString m_pageToken;
  bool m_loading = true;
  bool m_hasMore = false;
  std::exception_ptr m_loadError;
  std::optional<DeviceStatus> m_statusFilter;
  QString m_accountFilter;
  // Counts resets; a page answer whose request was made under an older count is dropped.
  quint64 m_generation = 0;
};
