#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// The three ways every manifest value is read. A missing or mistyped required value fails with
// ManifestException naming the key.
class ManifestValues final {
 public:
  // A JSON integer only: 10.0 and 1e1 are numbers but not integers.
  static qint64 integer(const nlohmann::ordered_json& object, const char* key);
  static bool isInteger(const nlohmann::ordered_json& value);
  static qint64 toInteger(const nlohmann::ordered_json& value);
  // A non-empty string.
  static QString requiredText(const nlohmann::ordered_json& object, const char* key);
  // A string as it is; anything else is the empty text.
  static QString optionalText(const nlohmann::ordered_json& object, const char* key);
  static QString missing(const char* key);
};
