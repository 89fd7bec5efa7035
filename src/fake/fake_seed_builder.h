#pragma once

#include <functional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include "activation/v1/activation.pb.h"

struct FakeWorld;

// What the seed's parts share while they tell the demo's past: the world being filled, the
// moment it is told from, the random draws, and the journal rows, which are put in order of time
// once every part has told its story.
class FakeSeedBuilder final {
 public:
  FakeSeedBuilder(FakeWorld& world, const QDateTime& now, QRandomGenerator& random)
      : m_world(world), m_now(now), m_random(random) {}

  FakeWorld& world() { return m_world; }
  const QDateTime& now() const { return m_now; }

  QString id(const char* prefix);
  int between(int low, int high) { return low + int(m_random.bounded(high - low + 1)); }
  // True about percent times in a hundred.
  bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

  void addRow(const QDateTime& at, const QString& operatorId, const QString& actor, const QString& action,
              const QString& subjectType, const QString& subjectId, const std::string& before,
              const std::string& after, const QString& reason);

  // A device change as the service journals it: the change applied and the version raised.
  void change(varnet::activation::v1::Device& device, const QDateTime& at, const QString& actor,
              const QString& action, const QString& reason,
              const std::function<void(varnet::activation::v1::Device&)>& apply);
  // When the device last changed, and the record before that change.
  QDateTime lastChange(const QString& deviceId) const { return m_lastChange.value(deviceId); }
  varnet::activation::v1::Device beforeLast(const QString& deviceId) const {
    return m_beforeLast.value(deviceId);
  }

  varnet::activation::v1::Proposal proposal(const QString& operatorId, const QString& action,
                                            const QString& subject, const QString& summary,
                                            const QString& proposer, const QDateTime& at);
  void decide(varnet::activation::v1::Proposal& p, bool approve, const QString& decider,
              const QString& reason, const QDateTime& at);
  void expire(varnet::activation::v1::Proposal& p);

  // Appends the rows to the world's journal, oldest first.
  void finishJournal();

 private:
  struct Row {
    QDateTime at;
    varnet::activation::v1::JournalEntry entry;
  };

  QString addressOf(const QString& user) const;

  FakeWorld& m_world;
  QDateTime m_now;
  QRandomGenerator& m_random;
  QList<Row> m_rows;
  QHash<QString, QDateTime> m_lastChange;
  QHash<QString, varnet::activation::v1::Device> m_beforeLast;
};
