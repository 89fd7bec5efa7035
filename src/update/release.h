#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// One published build of the program, as the update manifest announces it.
struct Release {
  // The longest version text a manifest may announce, in characters.
  static constexpr qsizetype kMaxVersionLength = 64;

  QString version;
  qint64 build = 0;
  QString zipUrl;
  QString zipSha256;  // lower-case hex
  qint64 zipSize = 0;
  QString notes;

  static Release fromJson(const nlohmann::ordered_json& object);
};
