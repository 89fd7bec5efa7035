#pragma once

#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "activation/v1/activation.pb.h"

class ActivationApi;
class DesktopNotifier;
class Session;

// Keeps count of the proposals the signed-in approver may decide (waiting, and proposed by
// someone else) for the shell's badge, and tells the operator of new ones while the window is not
// active. It asks the service at start, every interval and when asked (after a decision), one
// request at a time; a failed request changes nothing and says nothing. It forgets everything when
// the session ends: an answer to a request of an earlier session is dropped.
//
// A proposal is new when it was not among the decidable ones of any earlier answer since sign-in;
// the first answer is the baseline and is never announced. New ones that arrive while the window
// is active are seen on the badge and never announced later.
class ProposalWatcher final : public QObject {
  Q_OBJECT

 public:
  using Proposal = varnet::activation::v1::Proposal;

  static constexpr std::chrono::milliseconds kDefaultInterval{30'000};

  struct Options {
    Session* session = nullptr;
    ActivationApi* api = nullptr;
    // Null: nothing is announced; the count still follows.
    DesktopNotifier* notifier = nullptr;
    // Whether the operator has the window in front; empty counts as never.
    std::function<bool()> windowActive{};
    std::chrono::milliseconds interval = kDefaultInterval;
  };

  explicit ProposalWatcher(Options options, QObject* parent = nullptr);
  ~ProposalWatcher() override;

  int count() const { return m_count; }
  bool isPolling() const { return m_polling; }
  // Whether the interval runs: while the session that started it lasts.
  bool isWatching() const { return m_timer.isActive(); }
  std::chrono::milliseconds interval() const { return m_options.interval; }

  // Whether the operator of this session may decide the proposal: waiting, and not their own.
  static bool isDecidable(const Proposal& proposal, const QString& subject);

 public slots:
  // Asks now; while a request runs, one more follows it.
  void pollNow();

 signals:
  void countChanged(int count);
  // The operator clicked a notice of new proposals.
  void opened();
  // A request was answered (or failed) and its answer, if still current, applied.
  void polled();

 private:
  QCoro::Task<> poll();
  void onSessionChanged();
  void apply(const QList<Proposal>& proposals);
  void setCount(int count);

  Options m_options;
  QTimer m_timer;
  int m_count = 0;
  bool m_polling = false;
  bool m_again = false;
  bool m_baselineTaken = false;
  int m_generation = 0;
  QSet<QString> m_seen;
};
