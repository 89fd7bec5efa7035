/*
 * Presents the devices list to assistive technology as a list with one child for each row of the
 * model, the footer included. The child and count queries first call bind, which follows whatever
 * model the view has now. Row interfaces are made on demand, registered with QAccessible and
 * remembered by id in m_rows, so the registry and that hash have to change together. Rows keep no
 * text of their own: each query reads the model and the view afresh.
 */
#include "ui/screens/devices/accessible_device_list.h"

#include <QAbstractItemModel>

#include "ui/controls/accessible_leaf.h"
#include "ui/screens/devices/device_list_view.h"

namespace {

// One row, tied to its item by a persistent index: when a device above it is removed, row 5
// becomes row 4 and this interface still speaks for the same device. Once its own row is gone the
// index turns invalid and the queries answer empty. The list deletes its rows in its destructor,
// so m_list outlives them.
class AccessibleDeviceRow final : public AccessibleLeaf, public QAccessibleActionInterface {
 public:
  AccessibleDeviceRow(AccessibleDeviceList* list, const QModelIndex& index)
      : AccessibleLeaf(list), m_list(list), m_index(index) {}

  bool isValid() const override { return m_index.isValid() && m_list->view(); }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) {
      const QString name = m_index.data(Qt::AccessibleTextRole).toString();
      return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
    }
    if (t == QAccessible::Description) return m_index.data(Qt::AccessibleDescriptionRole).toString();
    return {};
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QListView* view = m_list->view();
    // visualRect is in viewport coordinates, so the viewport does the mapping, not the view around
    // it.
    const QRect local = view->visualRect(m_index);
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invisible = true;
      return state;
    }
    const QListView* view = m_list->view();
    const QAccessible::State list = m_list->state();
    const Qt::ItemFlags flags = m_index.flags();
    // A row scrolled out of view counts as invisible too, as does each row while the list itself
    // is.
    state.invisible = list.invisible || view->isRowHidden(m_index.row()) ||
                      !view->visualRect(m_index).intersects(view->viewport()->rect());
    state.disabled = !(flags & Qt::ItemIsEnabled);
    state.focusable = bool(flags & Qt::ItemIsEnabled) && view->focusPolicy() != Qt::NoFocus;
    state.selectable = bool(flags & Qt::ItemIsSelectable);
    state.selected = view->selectionModel() && view->selectionModel()->isSelected(m_index);
    state.focused = view->hasFocus() && view->currentIndex() == QModelIndex(m_index);
    return state;
  }

  QStringList actionNames() const override {
    if (!isValid() || !(m_index.flags() & Qt::ItemIsEnabled)) return {};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // The conditions are checked again because a client may act on names it fetched earlier, when
    // the row still existed or the footer was still enabled.
    if (name != pressAction() || !isValid() || !(m_index.flags() & Qt::ItemIsEnabled)) return;
    DeviceListView* view = m_list->view();
    view->setCurrentIndex(m_index);
    // The same signal a click emits. A handler that resets the model deletes this row, so no
    // member may be used after it.
    emit view->openRequested(m_index);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
  }

  // The action interface is a second base, so the cast has to adjust the pointer before it becomes
  // void*.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

 private:
  AccessibleDeviceList* m_list;
  QPersistentModelIndex m_index;
};

QAccessibleInterface* deviceListInterface(const QString&, QObject* object) {
  // Null for other objects lets Qt go on to the other factories.
  if (auto* view = qobject_cast<DeviceListView*>(object)) return new AccessibleDeviceList(view);
  return nullptr;
}

}  // namespace

AccessibleDeviceList::AccessibleDeviceList(DeviceListView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

AccessibleDeviceList::~AccessibleDeviceList() {
  forgetRows();
}

void AccessibleDeviceList::install() {
  QAccessible::installFactory(deviceListInterface);
}

DeviceListView* AccessibleDeviceList::view() const {
  return static_cast<DeviceListView*>(widget());
}

// Const because Qt's queries are; the cache it changes is mutable. Rows of a former model are
// dropped before the new one is watched.
void AccessibleDeviceList::bind() const {
  QAbstractItemModel* model = view()->model();
  if (model == m_model) return;
  forgetRows();
  if (m_model) m_model->disconnect(&m_watch);
  m_model = model;
  if (!model) return;
  // A reset invalidates all indexes, so the whole cache goes. A removal costs only the rows
  // removed, and the others keep their ids. With m_watch as context, the connections end with this
  // interface.
  QObject::connect(model, &QAbstractItemModel::modelReset, &m_watch, [this] { forgetRows(); });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_watch, [this] { forgetStaleRows(); });
}

void AccessibleDeviceList::forgetRows() const {
  for (QAccessible::Id id : std::as_const(m_rows)) QAccessible::deleteAccessibleInterface(id);
  m_rows.clear();
}

void AccessibleDeviceList::forgetStaleRows() const {
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (it.key().isValid()) {
      ++it;
      continue;
    }
    QAccessible::deleteAccessibleInterface(it.value());
    it = m_rows.erase(it);
  }
}

int AccessibleDeviceList::childCount() const {
  bind();
  return m_model ? m_model->rowCount() : 0;
}

QAccessibleInterface* AccessibleDeviceList::child(int index) const {
  bind();
  if (!m_model || index < 0 || index >= m_model->rowCount()) return nullptr;
  // A persistent index hashes by its shared data and not by its row, so a cached row is still
  // found after it has moved.
  const QPersistentModelIndex key(m_model->index(index, 0));
  auto found = m_rows.constFind(key);
  if (found != m_rows.constEnd()) return QAccessible::accessibleInterface(found.value());
  auto* row = new AccessibleDeviceRow(const_cast<AccessibleDeviceList*>(this), key);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(row);
  m_rows.insert(key, id);
  return row;
}

// Searches only the rows child has made; an interface from elsewhere, or one whose row is gone,
// gives -1.
int AccessibleDeviceList::indexOfChild(const QAccessibleInterface* child) const {
  for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
    if (QAccessible::accessibleInterface(it.value()) == child)
      return it.key().isValid() ? it.key().row() : -1;
  return -1;
}

QAccessibleInterface* AccessibleDeviceList::childAt(int x, int y) const {
  const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = view()->indexAt(local);
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* AccessibleDeviceList::focusChild() const {
  const QModelIndex current = view()->currentIndex();
  return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}
