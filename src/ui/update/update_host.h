#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "ui/update/update_layer_state.h"

class QVBoxLayout;
class UpdateBlocking;
class UpdateCard;
class Updater;

// Wraps the application's content and lays the updater's interface over it: the card in the
// bottom-right corner for offers, information and errors, and the blocking screen over everything
// while the update is mandatory. Without an updater it shows the content unchanged and adds
// nothing. Everything shown is read from the updater after each of its changes. The card and the
// blocking screen are made the first time they are shown: most runs never show either, and making
// them picks fonts before the first frame.
class UpdateHost final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCardInset = 16;

  // A null updater: the content alone.
  UpdateHost(QWidget* content, Updater* updater, QWidget* parent = nullptr);
  ~UpdateHost() override;

  QWidget* content() const { return m_content; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class Showing { Nothing, Offer, Blocking };

  // Everything the card and the blocking screen read from the updater, as they show it: a change
  // that leaves it equal (a download's progress within one percent) changes nothing on screen.
  struct Shown {
    UpdateLayerState state;
    QString progress;
    std::optional<QString> info;
    std::optional<QString> error;
    std::optional<QString> locationProblem;
    QString message;
    bool hasRelease = false;
    QString version;
    qint64 build = 0;
    QString notes;

    bool operator==(const Shown&) const = default;
  };

  void apply();
  UpdateCard* card();
  UpdateBlocking* blocking();
  void placeCard();
  void block(bool blocked);
  void dismissContentWindows();
  std::optional<QString> locationProblemFor(Showing showing);

  QPointer<QWidget> m_content;
  QPointer<Updater> m_updater;
  QVBoxLayout* m_layout;
  UpdateCard* m_card = nullptr;
  UpdateBlocking* m_blocking = nullptr;
  bool m_blocked = false;
  // What the layer last showed; none before the first change.
  std::optional<Shown> m_shown;
  // The location problem is looked up (a probe file is written) once each time an offer or the
  // blocking screen appears, for that release, never on a mere progress change.
  Showing m_lookedUpFor = Showing::Nothing;
  std::optional<qint64> m_lookedUpBuild;
  std::optional<QString> m_locationProblem;
};
