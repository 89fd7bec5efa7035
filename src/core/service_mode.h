#pragma once

#include <QObject>

// Whether the service is known to be frozen (every write refused).
class ServiceMode final : public QObject {
  Q_OBJECT

 public:
  explicit ServiceMode(QObject* parent = nullptr) : QObject(parent) {}

  bool frozen() const { return m_frozen; }
  void setFrozen(bool frozen) {
    if (frozen == m_frozen) return;
    m_frozen = frozen;
    emit changed();
  }

 signals:
  void changed();

 private:
  bool m_frozen = false;
};
