#pragma once

#include <QWidget>

class AppTile;
class FakeStore;
class IconView;
class SwitchRow;

// The settings' group "Fake controls": the gateway-offline switch and the service's frozen state.
// It follows the demo store by updating its rows in place, so keyboard focus and hover stay where
// they are when the store changes (it does every few seconds).
class FakeControls final : public QWidget {
  Q_OBJECT

 public:
  explicit FakeControls(FakeStore* store, QWidget* parent = nullptr);

 private:
  void follow();

  FakeStore* m_store;
  SwitchRow* m_offline;
  AppTile* m_frozen;
  IconView* m_frozenIcon;
  bool m_shownFrozen;
};
