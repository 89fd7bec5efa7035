#include "ui/screens/device/pretty_json.h"

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Deeper nesting than any record has is shown as it came: re-encoding recurses once per level.
constexpr int kMaxDepth = 256;

// Whether the brackets of text, outside its strings, nest deeper than limit. Malformed text may
// pass: the parser refuses it afterwards.
bool nestsDeeperThan(const QByteArray& text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

QString prettyJson(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("—");
  const QByteArray utf8 = text.toUtf8();
  if (nestsDeeperThan(utf8, kMaxDepth)) return text;
  try {
    // Parsing with a callback would check the depth on the way, but costs ten times as much.
    const auto parsed = nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend());
    return QString::fromStdString(
        parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  } catch (const std::exception&) {
    return text;
  }
}
