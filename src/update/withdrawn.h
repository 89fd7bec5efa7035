#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// A build the maker took back.
struct Withdrawn {
  qint64 build = 0;
  QString reason;

  static Withdrawn fromJson(const nlohmann::ordered_json& object);
};
