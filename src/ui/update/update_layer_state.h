#pragma once

#include "update/update_decision.h"
#include "update/update_phase.h"

class Updater;

// What the update layer shows for one state of the updater: nothing, the card, or the blocking
// screen, and whether the card carries an offer.
struct UpdateLayerState {
  UpdateNeed need = UpdateNeed::None;
  bool hasRelease = false;
  bool dismissed = false;
  bool hasInfo = false;
  bool hasError = false;
  UpdatePhase phase = UpdatePhase::Idle;

  static UpdateLayerState of(const Updater& updater);

  bool operator==(const UpdateLayerState&) const = default;

  // An optional release the operator has not put off.
  bool offer() const { return need == UpdateNeed::Optional && hasRelease && !dismissed; }
  // An error shows on the card only once nothing runs: a running step has its own line.
  bool card() const {
    return need != UpdateNeed::Mandatory && (offer() || hasInfo || (hasError && phase == UpdatePhase::Idle));
  }
  bool blocking() const { return need == UpdateNeed::Mandatory; }
};
