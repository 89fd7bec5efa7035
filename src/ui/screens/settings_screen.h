#pragma once

#include <QWidget>

#include "core/app_context.h"

class FakeStore;
class QVBoxLayout;

// Nothing to configure: which backend the program talks to, the version line, and with the demo
// backend the switches that steer the simulation.
class SettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(const AppContext& context, QWidget* parent = nullptr);

 private:
  void rebuildFakeControls();

  AppContext m_context;
  FakeStore* m_store = nullptr;
  QVBoxLayout* m_fakeControlsHolder = nullptr;
  QWidget* m_fakeControls = nullptr;
};
