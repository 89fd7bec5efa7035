/*
 * Reads a minimum build from JSON: the number is required, the reason may be empty.
 */
#include "update/minimum_build.h"

#include "update/manifest_values.h"

MinimumBuild MinimumBuild::fromJson(const nlohmann::ordered_json& object) {
  return MinimumBuild{.build = ManifestValues::integer(object, "build"),
                      .reason = ManifestValues::optionalText(object, "reason")};
}
