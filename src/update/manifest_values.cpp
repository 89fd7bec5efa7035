/*
 * Reads typed values out of parsed JSON objects. The readers share one lookup that gives null both
 * for an absent key and for a parent that is not an object, so the required readers turn either
 * case into the same exception and the optional one into empty text.
 */
#include "update/manifest_values.h"

#include <limits>

#include "update/manifest_exception.h"

namespace {

const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

// The parser stores non-negative literals as unsigned 64-bit numbers, so 9223372036854775808
// arrives as an integer although qint64 ends one below it; the range test refuses it.
bool ManifestValues::isInteger(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
  return value.is_number_integer();
}

// Does no checking of its own: call it after isInteger() has accepted the value, otherwise the
// cast can wrap or get() can throw.
qint64 ManifestValues::toInteger(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) return static_cast<qint64>(value.get<std::uint64_t>());
  return value.get<std::int64_t>();
}

qint64 ManifestValues::integer(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || !isInteger(*value)) throw ManifestException(missing(key));
  return toInteger(*value);
}

QString ManifestValues::requiredText(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
    throw ManifestException(missing(key));
  return QString::fromStdString(value->get_ref<const std::string&>());
}

QString ManifestValues::optionalText(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || !value->is_string()) return {};
  return QString::fromStdString(value->get_ref<const std::string&>());
}

QString ManifestValues::missing(const char* key) {
  return QStringLiteral("The manifest is missing \"%1\".").arg(QString::fromUtf8(key));
}
