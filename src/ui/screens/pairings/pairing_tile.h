#pragma once

#include <functional>

#include <QDateTime>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "ui/screens/pairings/pairing_countdown.h"

class AppCard;
class IconView;
class Pressable;
class ProgressRing;
class QGraphicsOpacityEffect;
class StyledLabel;
class ToneChip;

// One pending pairing in a card: a ring of the time left with a television (a timer once expired)
// in it, the code, the countdown chip, a "stale" chip while the list is stale, when it started and
// expires, and a chevron. Tapping it (or Return or Space while it has focus) opens the code; an
// expired tile is faded, inert and takes no focus. Everything is updated in place: a redraw or a
// new answer about the same code changes texts and colours and creates no widget. Key "pairing-"
// followed by the code.
class PairingTile final : public QWidget {
  Q_OBJECT

 public:
  using PendingPairing = varnet::activation::v1::PendingPairing;

  PairingTile(const PendingPairing& pairing, std::function<void(const QString& code)> onOpen,
              QWidget* parent = nullptr);

  QString code() const { return m_code; }
  // Takes a newer answer about the same code: only what changed is redrawn.
  void setPairing(const PendingPairing& pairing);
  void setStale(bool stale);
  // Recomputes the countdown for now and shows it.
  void redraw(const QDateTime& now);

  const PairingCountdown& countdown() const { return m_countdown; }
  bool isExpired() const { return m_countdown.expired; }
  Pressable* pressable() const;
  ToneChip* countdownChip() const { return m_countdownChip; }
  ProgressRing* ring() const { return m_ring; }
  IconView* ringIcon() const { return m_ringIcon; }
  bool showsChevron() const;

 private:
  void showExpired(bool expired);
  void updateTimes();

  QString m_code;
  PendingPairing m_pairing;
  PairingCountdown m_countdown;
  bool m_drawn = false;
  std::function<void(const QString&)> m_onOpen;
  AppCard* m_card;
  ProgressRing* m_ring;
  IconView* m_ringIcon;
  ToneChip* m_countdownChip;
  ToneChip* m_staleChip;
  StyledLabel* m_times;
  IconView* m_chevron;
  QGraphicsOpacityEffect* m_fade;
};
