/*
 * Helpers around nlohmann::json: parsing text into plain or ordered documents, wording errors with
 * a place in the text or a path in the document, and writing documents back. Both parse entry
 * points and ParseText go through ParseAny, which measures nesting first and turns the library's
 * exceptions into an error string. A failed parse returns an empty optional or false; `error` is
 * written only on failure.
 */
#include "platform/json_map.h"

#include <algorithm>
#include <cstdlib>

#include "platform/charconv.h"

namespace engine::json {
namespace detail {

// Recurses to the root first, then appends each step on the way back: key "items", index 2, key
// "id" gives "items[2].id". The first key gets no dot, and a null path renders as empty text.
std::string RenderPath(const Path* path) {
  if (path == nullptr) return {};
  std::string parent = RenderPath(path->parent);
  if (path->isIndex) return parent + "[" + std::to_string(path->index) + "]";
  if (parent.empty()) return std::string(path->key);
  return parent + "." + std::string(path->key);
}

template <class J>
static std::string TypeNameOf(const J& value) {
  // The library's type_name() says "number" for every numeric kind, so integers are told apart
  // here: 3 is "integer", 3.0 is "number".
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

// Converts through decimal text instead of a cast. Casting 0.1f gives 0.10000000149011612, whereas
// the text "0.1" read as a double gives 0.1. Infinities, NaN and failed conversions fall back to
// the cast.
double ShortestDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buffer[64];
  const auto written = engine::ToChars(buffer, buffer + sizeof buffer, value);
  double shortest = 0;
  const auto parsed = engine::FromChars(buffer, written.ptr, shortest);
  if (written.ec != std::errc() || parsed.ec != std::errc()) return static_cast<double>(value);
  return shortest;
}

// Always returns false, so a reader can set the error and leave in one statement: `return
// Fail(...)`.
bool Fail(const Path* path, const std::string& message, std::string& error) {
  const std::string where = RenderPath(path);
  error = where.empty() ? message : where + ": " + message;
  return false;
}

namespace {

std::string LineAndColumn(std::string_view text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  const std::size_t end = std::min<std::size_t>(byte == 0 ? 0 : byte - 1, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's texts read "[json.exception.parse_error.101] parse error at
// line 1, column 2: <reason>"; keep only the reason.
std::string Reason(const std::exception& e) {
  std::string reason = e.what();
  const auto colon = reason.find(": ");
  if (colon != std::string::npos) return reason.substr(colon + 2);
  // Reached by messages without a ": ", such as the out-of-range one for 1e400; only the bracketed
  // id is cut.
  if (const auto bracket = reason.find("] "); bracket != std::string::npos) return reason.substr(bracket + 2);
  return reason;
}

template <class J>
std::optional<J> ParseAny(std::string_view text, std::string& error) {
  // Must come before the parse, since later work on the document recurses per level. Depth 256
  // passes, 257 is refused.
  if (JsonNestingDepth(text) > kMaxJsonDepth) {
    error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  try {
    // Text left over after the document is also a parse error. The parse_error handler has to
    // stand before the one for its base class, or the position would be lost.
    return J::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    error = "JSON parse error at " + LineAndColumn(text, e.byte) + ": " + Reason(e);
  } catch (const nlohmann::json::exception& e) {
    // A number out of a double's range (1e400) is the library's out_of_range.
    error = "JSON parse error: " + Reason(e);
  }
  return std::nullopt;
}

}  // namespace

bool ParseText(std::string_view text, nlohmann::json& out, std::string& error) {
  auto doc = ParseAny<nlohmann::json>(text, error);
  if (!doc) return false;
  // Assigned only on success; after a failure `out` keeps its old value.
  out = std::move(*doc);
  return true;
}

}  // namespace detail

std::optional<nlohmann::json> ParseDocument(std::string_view text, std::string& error) {
  return detail::ParseAny<nlohmann::json>(text, error);
}

// Keeps object keys in the order of the text, where the plain variant sorts them.
std::optional<nlohmann::ordered_json> ParseOrderedDocument(std::string_view text, std::string& error) {
  return detail::ParseAny<nlohmann::ordered_json>(text, error);
}

std::string Dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace engine::json

namespace engine {

// A single pass without recursion, so the check itself cannot exhaust the stack. Bracket kinds are
// not matched and a stray closer at depth 0 is ignored; judging validity is left to the parser.
int JsonNestingDepth(std::string_view text, int stopAt) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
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
      deepest = std::max(deepest, ++depth);
      // Leaves at the first opener past the limit, so the result is at most stopAt + 1 however
      // long the text is.
      if (deepest > stopAt) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace engine
