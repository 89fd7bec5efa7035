/*
 * Presents a DeviceOrder as rows: the shown devices from 0 to shownCount() - 1, then the footer at
 * shownCount(). Incoming devices are looked up by id, and either replace the listed copy or are
 * inserted at one end. The shown flag kept in the order has to equal matchesSearch, so it is
 * worked out again when a device or the search text changes. Changes to the number of rows happen
 * between the matching begin and end calls, and the footer is signalled afterwards because its
 * text holds the device count.
 */
#include "ui/screens/devices/device_list_model.h"

#include "ui/format/format.h"

DeviceListModel::DeviceListModel(QObject* parent) : QAbstractListModel(parent) {}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row and has no children.
  return parent.isValid() ? 0 : shownCount() + 1;
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() > footerRow()) return {};
  if (role == FooterRole) return isFooter(index);
  // The footer is answered before the device lookup, which has no device for its row.
  if (isFooter(index))
    return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? footerText() : QVariant();
  const Device* d = deviceAt(index.row());
  if (!d) return {};
  switch (role) {
    case DeviceIdRole:
      return QString::fromStdString(d->id());
    case Qt::DisplayRole:
      return QString::fromStdString(d->id()) + QLatin1Char(' ') + QString::fromStdString(d->label());
    case Qt::AccessibleTextRole:
      return accessibleName(*d);
    case Qt::AccessibleDescriptionRole:
      return accessibleDescription(*d);
    default:
      return {};
  }
}

QString DeviceListModel::accessibleName(const Device& d) {
  // What a sighted reader takes in at a glance: the label, the id and the chips.
  QStringList parts;
  // An empty label or an unspecified latency class is left out, so that no blank part is read
  // between commas.
  if (!d.label().empty()) parts.append(QString::fromStdString(d.label()));
  parts.append(QString::fromStdString(d.id()));
  parts.append(statusLabel(d.status()));
  parts.append(pushLabel(d.push().state()).toUpper());
  if (d.latency_class() != varnet::activation::v1::LATENCY_CLASS_UNSPECIFIED)
    parts.append(latencyLabel(d.latency_class()));
  return parts.join(QStringLiteral(", "));
}

QString DeviceListModel::accessibleDescription(const Device& d) {
  return QStringLiteral("package ") + packageSet(d) + QStringLiteral(", last seen ") + fmtAgo(d.last_seen()) +
         QStringLiteral(", account ") + QString::fromStdString(d.account_id()) +
         QStringLiteral(", version ") + QString::number(d.version());
}

Qt::ItemFlags DeviceListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Enabled only when pressing it can load something; it is never selectable.
  if (isFooter(index)) return m_footer.hasMore && !m_footer.loading ? Qt::ItemIsEnabled : Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The pointer leads into the order's own storage, which insertions and removals may lay out anew,
// so it must not be kept across a change.
const DeviceListModel::Device* DeviceListModel::device(const QString& id) const {
  return m_order.find(id);
}

const DeviceListModel::Device* DeviceListModel::deviceAt(int row) const {
  return m_order.deviceAt(row);
}

QStringList DeviceListModel::ids() const {
  QStringList out;
  out.reserve(m_order.size());
  m_order.forEach([&out](const QString& id) { out.append(id); });
  return out;
}

void DeviceListModel::clear() {
  beginResetModel();
  m_order.clear();
  endResetModel();
}

void DeviceListModel::appendPage(const google::protobuf::RepeatedPtrField<Device>& devices) {
  for (const Device& d : devices) {
    // Looked up for each device in turn, so an id repeated within a page replaces its first copy
    // instead of adding a second row.
    if (const auto place = m_order.place(QString::fromStdString(d.id())))
      replace(d, *place);
    else
      append(d);
  }
  emitFooterChanged();
}

void DeviceListModel::append(const Device& device) {
  const QString id = QString::fromStdString(device.id());
  const bool shown = matchesSearch(device);
  // New rows go in before the footer.
  if (shown) beginInsertRows({}, shownCount(), shownCount());
  // A device that misses the search is listed without any row signal; only the footer's count
  // tells of it.
  m_order.append(id, shown, device);
  if (shown) endInsertRows();
}

void DeviceListModel::upsertFirst(const Device& device) {
  const QString id = QString::fromStdString(device.id());
  if (const auto place = m_order.place(id)) {
    replace(device, *place);
    return;
  }
  const bool shown = matchesSearch(device);
  if (shown) beginInsertRows({}, 0, 0);
  m_order.prepend(id, shown, device);
  if (shown) endInsertRows();
  emitFooterChanged();
}

// The rank counts the shown devices ahead, so it is the row the device has, or would have if
// shown. A device at row 3 whose new label no longer matches is removed from row 3, and returns
// there if it matches again and those ahead are unchanged. The place must be fresh: any change to
// the order in between makes its rank and pointer stale.
void DeviceListModel::replace(const Device& device, const DeviceOrder::Place& place) {
  const bool shown = matchesSearch(device);
  const int row = place.rank;
  if (place.shown == shown) {
    *place.device = device;
    if (shown) emit dataChanged(index(row), index(row));
    return;
  }
  const QString id = QString::fromStdString(device.id());
  if (shown) {
    beginInsertRows({}, row, row);
    *place.device = device;
    m_order.setShown(id, true);
    endInsertRows();
  } else {
    beginRemoveRows({}, row, row);
    *place.device = device;
    m_order.setShown(id, false);
    endRemoveRows();
  }
}

void DeviceListModel::remove(const QString& id) {
  const auto place = m_order.place(id);
  if (!place) return;
  // The row has to be read before the removal; a hidden device has none to announce.
  const int row = place->shown ? place->rank : -1;
  if (row >= 0) beginRemoveRows({}, row, row);
  m_order.remove(id);
  if (row >= 0) endRemoveRows();
  emitFooterChanged();
}

void DeviceListModel::setFooter(Footer footer) {
  if (footer.hasMore == m_footer.hasMore && footer.loading == m_footer.loading) return;
  m_footer = footer;
  emitFooterChanged();
}

QString DeviceListModel::footerText() const {
  if (m_footer.hasMore) return m_footer.loading ? QStringLiteral("Loading…") : QStringLiteral("Load more");
  // Counts hidden devices too: with 10 listed and 2 matching the search, this reads "10
  // device(s)".
  return QString::number(deviceCount()) + QStringLiteral(" device(s)");
}

void DeviceListModel::setSearch(const QString& text) {
  if (text == m_search) return;
  beginResetModel();
  m_search = text;
  // ids() is a copy, so the flags can change during the loop, and each id in it is listed, so
  // device() is not null here.
  for (const QString& id : ids()) m_order.setShown(id, matchesSearch(*device(id)));
  endResetModel();
}

bool DeviceListModel::matchesSearch(const Device& device) const {
  if (m_search.isEmpty()) return true;
  return QString::fromStdString(device.id()).contains(m_search, Qt::CaseInsensitive) ||
         QString::fromStdString(device.label()).contains(m_search, Qt::CaseInsensitive);
}

void DeviceListModel::emitFooterChanged() {
  // Runs after the end of an insertion or removal, when footerRow() is the footer's final row.
  const QModelIndex at = index(footerRow());
  emit dataChanged(at, at);
}
