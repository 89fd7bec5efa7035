/*
 * Turns one application's JSON object into an AppEntry, refusing it when the latest release is
 * missing but passing over optional parts that are absent or of the wrong type.
 */
#include "update/app_entry.h"

#include "update/manifest_exception.h"
#include "update/manifest_values.h"

AppEntry AppEntry::fromJson(const nlohmann::ordered_json& object) {
  const auto latest = object.find("latest");
  if (latest == object.end() || !latest->is_object())
    throw ManifestException(QStringLiteral("The app has no latest release."));
  AppEntry entry;
  entry.bundleId = ManifestValues::requiredText(object, "bundle_id");
  entry.latest = Release::fromJson(*latest);
  if (const auto minimum = object.find("minimum"); minimum != object.end() && minimum->is_object())
    entry.minimum = MinimumBuild::fromJson(*minimum);
  if (const auto withdrawn = object.find("withdrawn"); withdrawn != object.end() && withdrawn->is_array()) {
    for (const auto& element : *withdrawn) {
      // An element that is not an object is skipped, so it does not cost the rest of the list.
      if (element.is_object()) entry.withdrawn.append(Withdrawn::fromJson(element));
    }
  }
  return entry;
}
