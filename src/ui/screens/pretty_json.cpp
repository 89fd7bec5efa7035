#include "ui/screens/pretty_json.h"

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Deeper nesting than any record has is shown as it came: re-encoding recurses once per level.
constexpr int kMaxDepth = 256;

struct TooDeep final : std::exception {};

}  // namespace

QString prettyJson(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("—");
  const QByteArray utf8 = text.toUtf8();
  try {
    const auto limitDepth = [](int depth, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json&) {
      if (depth > kMaxDepth) throw TooDeep();
      return true;
    };
    const nlohmann::ordered_json parsed =
        nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend(), limitDepth);
    const std::string pretty = parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QString::fromStdString(pretty);
  } catch (const std::exception&) {
    return text;
  }
}
