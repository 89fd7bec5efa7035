/*
 * Copies the updater facts the layer decides on into a plain value, so later questions are
 * answered from one moment and not from a changing updater.
 */
#include "ui/update/update_layer_state.h"

#include "update/updater.h"

UpdateLayerState UpdateLayerState::of(const Updater& updater) {
  return UpdateLayerState{.need = updater.decision().need,
                          .hasRelease = updater.decision().release.has_value(),
                          .dismissed = updater.dismissed(),
                          .hasInfo = updater.info().has_value(),
                          .hasError = updater.error().has_value(),
                          .phase = updater.phase()};
}
