#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include "activation/v1/activation.pb.h"
#include "ui/screens/devices/device_order.h"

// The rows of the devices list: the listed devices in their order, then one footer item. A search
// text hides the devices whose id and label both lack it; hidden devices stay listed and keep
// their place. Changes arrive as row insertions, removals and data changes, never as a reset,
// except where the whole list starts over (clear) or the search changes.
class DeviceListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using Device = varnet::activation::v1::Device;

  enum Role {
    // True for the footer item.
    FooterRole = Qt::UserRole + 1,
    DeviceIdRole,
  };

  struct Footer {
    bool hasMore = false;
    bool loading = false;
  };

  explicit DeviceListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A row as assistive technology reads it: "Den TV, dev_…, active, SYNCED, local", and the rest.
  static QString accessibleName(const Device& device);
  static QString accessibleDescription(const Device& device);

  // Devices listed, shown or not.
  int deviceCount() const { return m_order.size(); }
  int shownCount() const { return m_order.shownCount(); }
  bool contains(const QString& id) const { return m_order.contains(id); }
  const Device* device(const QString& id) const;
  // The device of a row, or null for the footer.
  const Device* deviceAt(int row) const;
  QString idAt(int row) const { return m_order.idAt(row); }
  // The row of a shown device, or -1.
  int rowOf(const QString& id) const { return m_order.rowOf(id); }
  int footerRow() const { return shownCount(); }
  bool isFooter(const QModelIndex& index) const { return index.isValid() && index.row() == footerRow(); }
  // The ids listed, in order, shown or not.
  QStringList ids() const;

  // Empties the list.
  void clear();
  // The devices of a page, in order: a new id goes last, a listed one keeps its place and takes
  // the page's copy.
  void appendPage(const google::protobuf::RepeatedPtrField<Device>& devices);
  // A device that belongs in the list: a new id goes first, a listed one takes this copy.
  void upsertFirst(const Device& device);
  // Takes the device out of the list; nothing when it is not listed.
  void remove(const QString& id);

  const Footer& footer() const { return m_footer; }
  void setFooter(Footer footer);
  // "Load more", "Loading…", or the number of devices followed by " device(s)".
  QString footerText() const;

  QString search() const { return m_search; }
  void setSearch(const QString& text);
  bool matchesSearch(const Device& device) const;

 private:
  void append(const Device& device);
  void replace(const Device& device, const DeviceOrder::Place& place);
  void emitFooterChanged();

  DeviceOrder m_order;
  Footer m_footer;
  QString m_search;
};
