#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QWidget>

#include "activation/v1/assurance.pb.h"
#include "ui/frame/app_context.h"

class LoaderBase;
class PillToggle;
class PrimaryButton;
class QVBoxLayout;

// The reconciliation triangle: runs a reconciliation on demand ("Run now", optionally asking for a
// repair proposal), shows the run just made highlighted under "Just now", and lists the recorded
// runs. The list loads when the tab is created and again, from scratch, after each successful run.
class ReconciliationTab final : public QWidget {
  Q_OBJECT

 public:
  explicit ReconciliationTab(const AppContext& context, QWidget* parent = nullptr);

  bool isBusy() const { return m_busy; }
  const std::optional<varnet::activation::v1::Reconciliation>& lastRun() const { return m_lastRun; }
  // The loader of the runs on show; replaced after each successful run.
  LoaderBase* runsLoader() const { return m_runs; }

 signals:
  // A run ended, with an answer or a failure.
  void runFinished();

 private:
  QCoro::Task<> run();
  void setBusy(bool busy);
  void showLastRun();
  void replaceRunsLoader();

  AppContext m_context;
  bool m_proposeRepair = false;
  bool m_busy = false;
  std::optional<varnet::activation::v1::Reconciliation> m_lastRun;
  PrimaryButton* m_runButton;
  PillToggle* m_proposeToggle;
  QVBoxLayout* m_lastRunSlot;
  QVBoxLayout* m_runsSlot;
  LoaderBase* m_runs = nullptr;
};
