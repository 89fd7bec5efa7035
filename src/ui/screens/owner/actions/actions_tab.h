#pragma once

#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "ui/frame/app_context.h"

class IconAction;
class PrimaryButton;
class QVBoxLayout;
class SecondaryButton;
class StyledLabel;

// The owners' stop button, never the keys: freeze, unfreeze and the revocation of the application
// credentials are each proposed here and decided by a second owner, on the list of owner proposals
// waiting for a decision. The two-person rule is the service's: the proposer's approve control
// stays enabled, labelled so they know it will be refused, and the refusal shows on the card.
class ActionsTab final : public QWidget {
  Q_OBJECT

 public:
  using Proposal = varnet::activation::v1::Proposal;

  explicit ActionsTab(const AppContext& context, QWidget* parent = nullptr);

  bool isBusy() const { return m_busy; }
  const std::optional<QList<Proposal>>& proposals() const { return m_proposals; }
  QString refusalFor(const QString& proposalId) const { return m_refusals.value(proposalId); }

  // The text a refusal of a decision shows on its card.
  static QString refusalText(const std::exception_ptr& error);

 signals:
  // The list was loaded (or failed to load).
  void listFinished();
  // A proposal or a decision ended.
  void sendFinished();

 private:
  enum class Stop { Freeze, Unfreeze, Revoke };
  // The decision controls of one listed proposal.
  struct Decision {
    Proposal proposal;
    QPointer<PrimaryButton> approve;
    QPointer<SecondaryButton> reject;
  };

  QCoro::Task<> loadList();
  QCoro::Task<> propose(Stop stop);
  QCoro::Task<> decide(Proposal proposal, bool approve);
  void setBusy(bool busy);
  void applyControls();
  void applySession();
  void applyMode();
  void showList();

  AppContext m_context;
  std::optional<QList<Proposal>> m_proposals;
  std::exception_ptr m_error;
  QHash<QString, QString> m_refusals;
  bool m_busy = false;

  StyledLabel* m_subtitle = nullptr;
  IconAction* m_refresh;
  PrimaryButton* m_freeze;
  PrimaryButton* m_unfreeze;
  PrimaryButton* m_revoke;
  QVBoxLayout* m_listSlot;
  QList<Decision> m_decisions;
};
