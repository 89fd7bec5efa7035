#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class FakeSeedBuilder;

// The demo's devices, told as a table of stories: each row is one device's life (when it was
// paired, what changed since, how it ended, how its last push went), the same for every operator.
// Other parts of the seed find the device a story became by the story's name.
class FakeSeedDevices final {
 public:
  explicit FakeSeedDevices(FakeSeedBuilder& builder) : m_builder(builder) {}

  // Every story for the operator: the records, their journal, what the gateway enforces, and the
  // pairing codes on screen.
  void seedOperator(const QString& operatorId, const QString& accountPrefix);

  // The device the named story became for the operator.
  QString deviceOf(const QString& operatorId, const QString& story) const;
  // The operator's devices in the order of the table.
  QStringList devicesOf(const QString& operatorId) const { return m_order.value(operatorId); }

 private:
  FakeSeedBuilder& m_builder;
  // operator id -> story name -> device id
  QHash<QString, QHash<QString, QString>> m_devices;
  QHash<QString, QStringList> m_order;
};
