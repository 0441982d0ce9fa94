#include "platform/json_map.h"

#include <algorithm>
#include <cstdlib>

namespace engine::json {
namespace detail {

std::string RenderPath(const Path* path) {
  if (path == nullptr) return {};
  std::string parent = RenderPath(path->parent);
  if (path->isIndex) return parent + "[" + std::to_string(path->index) + "]";
  if (parent.empty()) return std::string(path->key);
  return parent + "." + std::string(path->key);
}

template <class J>
static std::string TypeNameOf(const J& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer";
    case nlohmann::json::value_t::number_float:
      return "number";
    default:
      return value.type_name();
  }
}

std::string TypeName(const nlohmann::json& value) { return TypeNameOf(value); }
std::string TypeName(const nlohmann::ordered_json& value) { return TypeNameOf(value); }

std::string NumberText(double value) { return nlohmann::json(value).dump(); }

double ShortestDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double shortest = 0;
  const auto parsed = std::from_chars(buffer, written.ptr, shortest);
  if (written.ec != std::errc() || parsed.ec != std::errc()) return static_cast<double>(value);
  return shortest;
}

bool Fail(const Path* path, const std::string& message, std::string& error) {
  const std::string where = RenderPath(path);
  error = where.empty() ? message : where + ": " + message;
  return false;
}

bool ParseText(std::string_view text, nlohmann::json& out, std::string& error) {
  try {
    out = nlohmann::json::parse(text.begin(), text.end());
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    // The library's text reads "[json.exception.parse_error.101] parse error at
    // line 1, column 2: <reason>"; keep only the reason.
    std::string reason = e.what();
    const auto colon = reason.find(": ");
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    error = "JSON parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
            reason;
    return false;
  }
}

}  // namespace detail

std::string Dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace engine::json
