/*
 * Builds a Withdrawn from a JSON object's build number and its optional reason.
 */
#include "update/withdrawn.h"

#include "update/manifest_values.h"

Withdrawn Withdrawn::fromJson(const nlohmann::ordered_json& object) {
  return Withdrawn{.build = ManifestValues::integer(object, "build"),
                   .reason = ManifestValues::optionalText(object, "reason")};
}
