#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class DeviceListView;
class QAbstractItemModel;

// The devices list as a list of rows for assistive technology. Each row is named by what it shows
// at a glance (its model's accessible text), described by the rest, and opened by its press
// action as a click opens it. A row is showing only while the list is and the row lies in view, so
// the rows of a list hidden beneath a pushed page say they are not.
class AccessibleDeviceList final : public QAccessibleWidget {
 public:
  explicit AccessibleDeviceList(DeviceListView* view);
  ~AccessibleDeviceList() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  DeviceListView* view() const;

  // Installs the factory that gives the devices list this interface.
  static void install();

 private:
  void bind() const;
  void forgetRows() const;
  void forgetStaleRows() const;

  mutable QPointer<QAbstractItemModel> m_model;
  mutable QHash<QPersistentModelIndex, QAccessible::Id> m_rows;
  // Receives the model's signals for the interface, which is no QObject.
  mutable QObject m_watch;
};
