#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "core/idempotency_keys.h"
#include "ui/frame/app_context.h"
#include "ui/screens/device/device_actions.h"

class ButtonBase;
class IconAction;
class PushedPage;
class LoadStates;
class QVBoxLayout;
class SecondaryButton;
class StyledLabel;

// One device: its record, the lifecycle actions its status allows (to the operator's staff; the
// owner roles see them disabled, with a hint that says why), the notice or proposal the last
// action produced, and its journal. Shown in a page pushed over the shell.
//
// Every write goes through run: it names the version shown as the expected one, carries one
// idempotency key per write until the write is settled (a repeat after the service was unreachable
// or too slow reuses it), and reloads the device after success. Completions that arrive after the
// page closed change nothing.
class DeviceDetailScreen final : public QWidget {
  Q_OBJECT

 public:
  using Device = varnet::activation::v1::Device;
  using Proposal = varnet::activation::v1::Proposal;

  DeviceDetailScreen(const AppContext& context, QString deviceId, QWidget* parent = nullptr);
  ~DeviceDetailScreen() override;

  // Pushes the page of deviceId on the root's page stack; its back control reads previousTitle.
  static void open(const AppContext& context, const QString& deviceId, const QString& previousTitle);

  // The device's label once loaded (its id before, or when it has none).
  QString title() const;
  const std::optional<Device>& device() const { return m_device; }
  bool isBusy() const { return m_busy; }
  // The reload control ("detail-reload") the page puts in its bar; F5 does the same.
  IconAction* reloadAction() const { return m_reload; }

  // Loads the device and the first page of its journal. After a write, a failure only warns that
  // what is shown may be out of date.
  QCoro::Task<> load(bool afterWrite = false);
  QCoro::Task<> loadMoreJournal();

 signals:
  void titleChanged(const QString& title);

 private:
  // What a write left for the page to show, besides the record it reloads.
  struct WriteOutcome {
    std::optional<Proposal> proposal{};
    // The device that took this one's place: the page gives way to that device's page.
    std::optional<Device> replacement{};
    std::optional<Proposal> keyRotation{};
  };
  // Sends one write for the device shown, with the write's idempotency key.
  using Operation = std::function<QCoro::Task<WriteOutcome>(Device device, QString idempotencyKey)>;

  static PushedPage* makePage(const AppContext& context, const QString& deviceId,
                              const QString& previousTitle);

  QCoro::Task<> run(QString actionKey, Operation operation, QString note);
  // The actions gather their inputs first; cancelling a dialog ends the action with no call.
  QCoro::Task<> changePackage();
  QCoro::Task<> suspend();
  QCoro::Task<> resume();
  QCoro::Task<> replace();
  QCoro::Task<> revoke();
  QCoro::Task<> remove();
  QCoro::Task<> gather(DeviceAction action);
  void moveTo(const QString& deviceId);

  // Whether the page still stands on the page stack (always, for a screen shown on its own).
  bool isOpen() const;
  void setBusy(bool busy);

  QWidget* buildContent();
  QWidget* buildActions();
  QWidget* buildJournal();
  void showState();
  void showRecord();
  void showOutcome();
  void showActions();
  void returnFocus();
  // Rebuilds the tiles, or with append only adds those past the ones shown.
  void showJournal(bool append);

  AppContext m_context;
  QString m_deviceId;
  QString m_previousTitle;
  QPointer<PushedPage> m_page;

  std::optional<Device> m_device;
  QList<varnet::activation::v1::JournalEntry> m_journal;
  std::exception_ptr m_loadError;
  bool m_busy = false;
  // An action is gathering its inputs (loading the packages, a dialog open).
  bool m_gathering = false;
  QPointer<ButtonBase> m_focusReturn;
  std::optional<Proposal> m_proposal;
  std::optional<QString> m_notice;
  QString m_journalToken;
  bool m_journalLoadingMore = false;
  IdempotencyKeys m_keys;
  // Each load counts up, so that an answer overtaken by a later load is dropped; a journal page
  // asked for before the last load belongs to a journal that is gone.
  quint64 m_loadGeneration = 0;
  quint64 m_journalGeneration = 0;
  QSet<qint64> m_expandedSeqs;

  IconAction* m_reload;
  LoadStates* m_states;
  QVBoxLayout* m_recordSlot;
  QVBoxLayout* m_outcomeSlot;
  std::map<DeviceAction, ButtonBase*> m_actionButtons;
  // Under the actions, for the owner roles, whose writes are never offered.
  StyledLabel* m_ownerHint;
  QWidget* m_journalSection;
  StyledLabel* m_journalTitle;
  StyledLabel* m_journalEmpty;
  QVBoxLayout* m_tiles;
  SecondaryButton* m_journalMore;
};
