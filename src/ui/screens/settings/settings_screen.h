#pragma once

#include <QWidget>

#include "ui/frame/app_context.h"

// Nothing to configure: which backend the program talks to, the version line, and with the demo
// backend the switches that steer the simulation.
class SettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(const AppContext& context, QWidget* parent = nullptr);

 private:
  AppContext m_context;
};
