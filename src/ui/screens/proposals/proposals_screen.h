#pragma once

#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "ui/frame/app_context.h"

class ButtonBase;
class CardFocusMark;
class IconAction;
class PillToggle;
class ProposalCard;
class ProposalWatcher;
class LoadStates;
class QVBoxLayout;
class RefreshableScroll;
class StyledLabel;

// The "Proposals" destination: the proposals waiting for a second person's decision (or, with
// "Show decided", all of them), each with "Approve" and "Reject" while it waits. Whether the
// operator may decide is the service's call; a refusal for lack of the right shows on the card
// concerned and stays there across reloads until a new decision on it starts.
//
// From the keyboard the list has focus: Up, Down, Home and End move the current card, "A" approves
// and "R" rejects it, each asking for the reason first.
class ProposalsScreen final : public QWidget {
  Q_OBJECT

 public:
  using Proposal = varnet::activation::v1::Proposal;

  explicit ProposalsScreen(const AppContext& context, QWidget* parent = nullptr);
  ~ProposalsScreen() override;

  // Fetches the list; loads are not serialised, but an answer older than the one shown is dropped.
  QCoro::Task<> load();
  // Asks for the reason, then sends the decision; one decision at a time.
  QCoro::Task<> decide(Proposal proposal, bool approve);

  const std::optional<QList<Proposal>>& proposals() const { return m_proposals; }
  bool showDecided() const { return m_showDecided; }
  // The proposal whose decision runs, or empty.
  QString deciding() const { return m_deciding; }
  // The card the keyboard is on, or empty.
  QString currentId() const;
  QString roleLine() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct CardControls {
    QString id;
    QPointer<ProposalCard> card;
    QPointer<ButtonBase> approve;
    QPointer<ButtonBase> reject;
  };

  // Where a card stands in the view: its id, its place in the list and its top in the viewport.
  struct Place {
    QString id;
    int index = -1;
    int top = 0;
  };

  void setShowDecided(bool on);
  void showState();
  void rebuildCards();
  Place placeOf(const QString& id) const;
  void keepPlace(const Place& place);
  void updateControls();
  void decideById(const QString& id, bool approve);
  bool handleKey(int key, Qt::KeyboardModifiers modifiers);
  void setCurrent(int index);
  void placeMark();
  int indexOf(const QString& id) const;

  AppContext m_context;
  QPointer<ProposalWatcher> m_watcher;

  std::optional<QList<Proposal>> m_proposals;
  std::exception_ptr m_loadError;
  bool m_showDecided = false;
  QHash<QString, QString> m_refusals;
  QString m_deciding;
  // Each load is numbered; an answer numbered below the one shown arrived late and is dropped.
  quint64 m_loadsStarted = 0;
  quint64 m_loadShown = 0;
  // The keyboard's card: its id, and its place for when it leaves the list.
  QString m_currentId;
  int m_currentIndex = -1;
  bool m_focusedOnce = false;

  LoadStates* m_states;
  RefreshableScroll* m_scroll;
  StyledLabel* m_role;
  PillToggle* m_toggle;
  IconAction* m_refresh;
  QWidget* m_list;
  QVBoxLayout* m_cards;
  CardFocusMark* m_mark;
  QList<CardControls> m_controls;
};
