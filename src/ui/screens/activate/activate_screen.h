#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "core/idempotency_keys.h"
#include "ui/frame/app_context.h"

class ActivateForm;
class QScrollArea;
class LoadStates;
class QVBoxLayout;
struct ActivateDeviceArgs;

// Pairs a television and activates it in one step: the code it shows, a base package and add-ons,
// a label and an optional subscriber reference. The service answers with the new device, or with
// a proposal when an approver must decide. A new device's push to the gateway is then followed
// every 2 seconds, at most 15 times, until it is no longer pending.
//
// Two presences: the "Activate" destination (large title, code field focused), or a page pushed
// from a pending pairing with its code filled in (open()).
//
// The idempotency key of an activation is held per fingerprint of its inputs until the outcome is
// known, so pressing "Activate" again after the service was unreachable or too slow repeats the
// same request. Each push poll belongs to the activation that started it: a new submit ends it, and
// answers of an ended poll, or older than the answer shown, are dropped.
class ActivateScreen final : public QWidget {
  Q_OBJECT

 public:
  using Device = varnet::activation::v1::Device;
  using Package = varnet::activation::v1::Package;
  using Proposal = varnet::activation::v1::Proposal;

  static constexpr int kPollLimit = 15;
  static constexpr int kColumnWidth = 760;

  struct Options {
    // Empty for the destination; a pairing's code for the pushed page.
    QString code{};
    std::chrono::milliseconds pollInterval{2000};
  };

  explicit ActivateScreen(const AppContext& context, QWidget* parent = nullptr);
  ActivateScreen(const AppContext& context, Options options, QWidget* parent = nullptr);
  ~ActivateScreen() override;

  // Pushes the page for a pairing's code over the shell; its back control reads "Pairings".
  static void open(const AppContext& context, const QString& code,
                   const QString& previousTitle = QStringLiteral("Pairings"));

  // The identity of an activation's inputs: equal exactly when code, base, add-ons (in any order),
  // label and reference are equal, whatever characters they hold.
  static QString fingerprint(const ActivateDeviceArgs& args);

  QCoro::Task<> loadPackages();
  QCoro::Task<> submit();
  void watchPush(const QString& deviceId);

  bool isPushedPage() const { return !m_options.code.isEmpty(); }
  bool isSubmitting() const { return m_submitting; }
  const std::optional<Device>& activatedDevice() const { return m_device; }
  const std::optional<Proposal>& proposal() const { return m_proposal; }
  // The form once the packages are loaded.
  ActivateForm* form() const;
  int pollCount() const { return m_pollCount; }
  bool isPolling() const { return m_poll.isActive(); }

 private:
  void pollTick();
  QCoro::Task<> poll(quint64 generation, int tick, QString deviceId);
  void endPoll();
  void openDevice();
  void showState();
  void showResults();
  void revealResults();

  AppContext m_context;
  Options m_options;
  QString m_title;

  std::optional<QList<Package>> m_packages;
  std::exception_ptr m_packagesError;
  bool m_submitting = false;
  IdempotencyKeys m_keys;
  std::optional<Device> m_device;
  std::optional<Proposal> m_proposal;

  QTimer m_poll;
  QString m_pollDeviceId;
  int m_pollCount = 0;
  // Counts polls started (and ended): a tick's answer counts only under the poll that made it.
  quint64 m_pollGeneration = 0;
  // The tick whose answer is shown; an older tick's late answer is dropped.
  int m_shownTick = 0;

  LoadStates* m_states;
  QVBoxLayout* m_formSlot;
  QVBoxLayout* m_results;
  QScrollArea* m_scroll = nullptr;
  QPointer<ActivateForm> m_form;
};
