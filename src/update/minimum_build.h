#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// The lowest build the maker still lets run.
struct MinimumBuild {
  qint64 build = 0;
  QString reason;

  static MinimumBuild fromJson(const nlohmann::ordered_json& object);
};
