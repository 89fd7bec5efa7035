/*
 * Holds one application's manifest entry as plain values.
 */
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include "update/minimum_build.h"
#include "update/release.h"
#include "update/withdrawn.h"

// What the manifest says about one application.
struct AppEntry {
  QString bundleId;
  Release latest;
  // Empty when the manifest gives no minimum object, which differs from a minimum of zero.
  std::optional<MinimumBuild> minimum;
  QList<Withdrawn> withdrawn;

  static AppEntry fromJson(const nlohmann::ordered_json& object);
};
