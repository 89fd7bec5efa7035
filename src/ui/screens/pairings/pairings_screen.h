#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "ui/frame/app_context.h"

class PairingTile;
class LoadStates;
class QVBoxLayout;
class StyledLabel;

// The "Pairings" destination: the codes televisions show while they wait to be paired, each with
// a live countdown, and the pairings completed recently. The list is redrawn every second (the
// countdowns, from one reading of the clock per redraw) and reloaded silently every 15 seconds;
// a silent reload keeps the list and shows a failure only as a line. While the service cannot
// reach the operator's gateway it answers with the last list it knew, which is marked stale.
//
// Tiles are kept by code and updated in place, so the redraws and reloads that change nothing
// create no widget and a tile with keyboard focus keeps it. A pending tile opens the activate
// page for its code. Both timers end with the screen, and stop at once when the session ends.
class PairingsScreen final : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::function<QDateTime()>;
  using ListPendingPairingsResponse = varnet::activation::v1::ListPendingPairingsResponse;

  struct Options {
    // Empty: the wall clock.
    Clock clock{};
    std::chrono::milliseconds tickInterval{1000};
    std::chrono::milliseconds refreshInterval{15000};
  };

  static constexpr int kColumnWidth = 1100;

  explicit PairingsScreen(const AppContext& context, QWidget* parent = nullptr);
  PairingsScreen(const AppContext& context, Options options, QWidget* parent = nullptr);
  ~PairingsScreen() override;

  // Asks for the list. A silent load shows no indicator and leaves the list as it is when it fails.
  QCoro::Task<> load(bool silent = false);
  // Recomputes every countdown for one reading of the clock.
  void redraw();
  // Reads the time from clock from the next redraw on (empty: the wall clock).
  void setClock(Clock clock);

  bool isLoading() const { return m_loading; }
  const std::optional<ListPendingPairingsResponse>& answer() const { return m_answer; }
  // The pending tile of a code, or null.
  PairingTile* tile(const QString& code) const;
  int tileCount() const { return static_cast<int>(m_tiles.size()); }
  bool timersRunning() const { return m_tick.isActive() || m_refresh.isActive(); }

 private:
  void stopTimers();
  void openCode(const QString& code);
  void showState();
  void showAnswer();
  void showTiles();
  void showCompleted();
  QWidget* buildPage();
  // The tile holding the keyboard focus, or null; the tiles in the order shown.
  PairingTile* focusedTile() const;
  QList<QPointer<PairingTile>> shownTiles() const;
  // A tile that had the focus left the list or can no longer take it: the next tile that can, in
  // the order before, takes it, else the one before it, else the page's first control.
  void passFocusOn(const QList<QPointer<PairingTile>>& before, const PairingTile* leaving);

  AppContext m_context;
  Options m_options;
  QTimer m_tick;
  QTimer m_refresh;

  std::optional<ListPendingPairingsResponse> m_answer;
  std::exception_ptr m_loadError;
  bool m_loading = true;

  LoadStates* m_states;
  QWidget* m_refreshAction = nullptr;
  QWidget* m_staleCard;
  StyledLabel* m_failureLine;
  StyledLabel* m_empty;
  QVBoxLayout* m_tileColumn;
  QVBoxLayout* m_completedSlot;
  // What the completed group shows, so that an unchanged answer leaves it alone.
  std::string m_completedShown;
  std::map<QString, QPointer<PairingTile>> m_tiles;
};
