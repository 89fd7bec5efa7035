#pragma once

#include <QString>
#include <QWidget>

#include "core/app_context.h"

// One device: its record, the lifecycle actions its status allows, the notice or proposal the last
// action produced, and its journal. Shown in a page pushed over the shell.
class DeviceDetailScreen final : public QWidget {
  Q_OBJECT

 public:
  DeviceDetailScreen(const AppContext& context, QString deviceId, QWidget* parent = nullptr);
  ~DeviceDetailScreen() override;

  // Pushes the page of deviceId on the root's page stack; its back control reads previousTitle.
  static void open(const AppContext& context, const QString& deviceId, const QString& previousTitle);
};
