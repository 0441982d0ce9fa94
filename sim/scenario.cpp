/*
 * Turns scenario text into a Scenario, or into one message naming the first fault met.
 * ParseScenario checks the nesting depth, lets the JSON library parse the text, then hands the
 * document to Parse, which reads it section by section. The helpers take a value together with its
 * path and throw Bad through Fail, so none of them returns an error; ParseScenario is where Bad is
 * caught. A section the document leaves out keeps the default its Scenario field has.
 */
#include "sim/scenario.h"

#include "game/level_manager.h"
#include "platform/json_depth.h"

#include <cmath>
#include <limits>

namespace sim {

namespace {

using nlohmann::json;

// Thrown inside the parser only; ParseScenario turns it into a result.
struct Bad {
  std::string message;
};

// Being [[noreturn]], it lets callers go on after a failed test without an else: Require
// dereferences its iterator right after the check.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw Bad{where + ": " + what}; }

// The words carry their article because they are pasted after "got ". Signed and unsigned integers
// are separate types in nlohmann and both reach the default case.
const char* Kind(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number";
    default: return "an integer";
  }
}

// Integers pass too and are converted, so an angle may be written 30 or 30.0.
double Number(const json& v, const std::string& where) {
  if (!v.is_number()) Fail(where, std::string("expected a number, got ") + Kind(v));
  double d = v.get<double>();
  if (!std::isfinite(d)) Fail(where, "expected a finite number");
  return d;
}

// Both bounds are inclusive. The library stores a number as floating, unsigned or signed, and each
// form needs its own range test before it is converted to long long.
long long Integer(const json& v, const std::string& where, long long lo, long long hi) {
  if (!v.is_number()) Fail(where, std::string("expected an integer, got ") + Kind(v));
  if (v.is_number_float()) {
    double d = v.get<double>();
    // A whole number in floating spelling is accepted: 2.0 gives 2 and 1e3 gives 1000, while 2.5
    // is refused.
    if (d != std::floor(d)) Fail(where, "expected an integer, got a fraction");
    // Compared in double: a long long's largest value rounds up to 2^63,
    // which no long long holds (converting it would be undefined).
    const double top = hi == std::numeric_limits<long long>::max() ? 0x1p63 : static_cast<double>(hi) + 1;
    // `top` is the first value too large. With hi = 16384 it is 16385, and since d is whole here,
    // d >= 16385 means the same as d > 16384.
    if (d < static_cast<double>(lo) || d >= top) Fail(where, "out of range");
    return static_cast<long long>(d);
  }
  // Must come before the conversion below: 2^64-1 would turn into -1 there, which a range with a
  // negative `lo` lets through. The cast of `hi` relies on it not being negative, as holds for the
  // callers here.
  if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi))
    Fail(where, "out of range");
  long long i = v.get<long long>();
  if (i < lo || i > hi) Fail(where, "out of range");
  return i;
}

std::string Text(const json& v, const std::string& where) {
  if (!v.is_string()) Fail(where, std::string("expected a string, got ") + Kind(v));
  return v.get<std::string>();
}

// The reference points into `obj`, so it is good only as long as that document lives. A key with
// the value null counts as present; the caller's type check then refuses it.
const json& Require(const json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) Fail(where, std::string("missing \"") + key + "\"");
  return *it;
}

// At most nine digits keeps std::stoi within int (999999999 is below 2147483647), so it cannot
// throw. Leading zeros are allowed: "007" is level 7.
int LevelKey(const std::string& key, const std::string& where) {
  if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos)
    Fail(where, "\"" + key + "\" is not a level number");
  int level = std::stoi(key);
  if (level < 1) Fail(where, "level numbers start at 1");
  // The game reads no other level (the hundred-ball board is level 100), and
  // a level configuration line is placed by its number.
  if (level > LevelManager::MaxLevel) Fail(where, "level numbers end at " + std::to_string(LevelManager::MaxLevel));
  return level;
}

std::map<int, std::string> LevelTexts(const json& v, const std::string& where) {
  if (!v.is_object()) Fail(where, std::string("expected an object, got ") + Kind(v));
  std::map<int, std::string> out;
  for (auto& [key, value] : v.items()) {
    std::string place = where + "." + key;
    out[LevelKey(key, place)] = Text(value, place);
  }
  return out;
}

// Refuses a misspelt optional key, which would otherwise be ignored and leave its default in force
// without a word.
void CheckKeys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) {
  for (auto& [key, value] : obj.items()) {
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) Fail(where, "unknown key \"" + key + "\"");
  }
}

// Each branch checks the allowed keys before it reads them and fills only the fields its action
// uses; the others keep their defaults. A new action needs a branch here and its name in
// KnownActions.
Action ParseAction(const json& v, const std::string& where) {
  if (!v.is_object()) Fail(where, std::string("expected an object, got ") + Kind(v));
  Action a;
  a.where = where;
  a.name = Text(Require(v, "do", where), where + ".do");
  const std::string& n = a.name;
  if (n == "launch" || n == "release" || n == "dump") {
    CheckKeys(v, where, {"do"});
  } else if (n == "startLevel") {
    CheckKeys(v, where, {"do", "level"});
    // Any int: the game wraps level numbers outside 1..1240 itself.
    a.level = static_cast<int>(Integer(Require(v, "level", where), where + ".level", std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
  } else if (n == "startMode") {
    CheckKeys(v, where, {"do", "mode"});
    a.mode = Text(Require(v, "mode", where), where + ".mode");
    if (a.mode != "Normal" && a.mode != "Infinite" && a.mode != "Hundred")
      Fail(where + ".mode", "expected \"Normal\", \"Infinite\" or \"Hundred\"");
  } else if (n == "click") {
    CheckKeys(v, where, {"do", "window", "widget"});
    a.window = Text(Require(v, "window", where), where + ".window");
    a.widget = Text(Require(v, "widget", where), where + ".widget");
  } else if (n == "type") {
    CheckKeys(v, where, {"do", "window", "widget", "text"});
    a.window = Text(Require(v, "window", where), where + ".window");
    a.widget = Text(Require(v, "widget", where), where + ".widget");
    a.text = Text(Require(v, "text", where), where + ".text");
  } else if (n == "shoot" || n == "drag") {
    CheckKeys(v, where, {"do", "angle"});
    a.angle = Number(Require(v, "angle", where), where + ".angle");
  } else if (n == "shootAt") {
    CheckKeys(v, where, {"do", "x", "y"});
    a.x = Number(Require(v, "x", where), where + ".x");
    a.y = Number(Require(v, "y", where), where + ".y");
  } else if (n == "prop") {
    CheckKeys(v, where, {"do", "prop"});
    a.prop = Text(Require(v, "prop", where), where + ".prop");
  } else if (n == "frames") {
    CheckKeys(v, where, {"do", "n"});
    a.frames = static_cast<int>(Integer(Require(v, "n", where), where + ".n", 0, 10'000'000));
  } else if (n == "seconds") {
    CheckKeys(v, where, {"do", "t"});
    a.seconds = Number(Require(v, "t", where), where + ".t");
    // Both ends are allowed, so a wait of 0 seconds is valid.
    if (a.seconds < 0 || a.seconds > 1e6) Fail(where + ".t", "out of range");
  } else if (n == "publishConfig") {
    CheckKeys(v, where, {"do", "config"});
    const json& config = Require(v, "config", where);
    // Only the outer shape is checked here; the keys inside are passed on as they are.
    if (!config.is_object()) Fail(where + ".config", std::string("expected an object, got ") + Kind(config));
    a.config = config;
  } else {
    Fail(where + ".do", "unknown action \"" + n + "\"");
  }
  return a;
}

// `server`: true, false, or an object of server settings. The runner owns
// where the server listens and what it stores, so those settings are refused.
ServerSpec ParseServer(const json& v) {
  ServerSpec spec;
  if (v.is_boolean()) {
    // An explicit false gives the same result as leaving `server` out, whereas an object, even an
    // empty one, enables it.
    spec.enabled = v.get<bool>();
    return spec;
  }
  if (!v.is_object()) Fail("server", std::string("expected true or an object of server settings, got ") + Kind(v));
  spec.enabled = true;
  for (auto& [key, value] : v.items()) {
    const std::string where = "server." + key;
    for (const char* owned : {"host", "port", "port_file", "database", "config_file", "config_dir"})
      if (key == owned) Fail(where, "set by the runner");
    // Settings are kept as text: true becomes "true" and 8 becomes "8". For numbers the comma
    // expression calls Number just for its finiteness check, drops the result and keeps what
    // dump() writes.
    std::string text;
    if (value.is_string())
      text = value.get<std::string>();
    else if (value.is_boolean())
      text = value.get<bool>() ? "true" : "false";
    else if (value.is_number())
      text = (Number(value, where), value.dump());
    else
      Fail(where, std::string("expected a string, a number or a boolean, got ") + Kind(value));
    // '=' is refused in the key only; a value such as "a=b" passes.
    if (text.find_first_of("\n\r") != std::string::npos || key.find_first_of("=\n\r") != std::string::npos)
      Fail(where, "a setting is one line");
    spec.settings.emplace_back(key, text);
  }
  return spec;
}

// The order of the sections decides which fault is reported when there are several: unknown keys
// first, then `now`, `server`, `seed` and so on down to the actions.
Scenario Parse(const json& doc) {
  if (!doc.is_object()) Fail("scenario", std::string("expected an object, got ") + Kind(doc));
  CheckKeys(doc, "scenario",
            {"seed", "screen", "config", "prefs", "maps", "levelConfig", "actions", "now", "server"});
  Scenario s;
  {
    std::string error;
    const auto it = doc.find("now");
    // The default goes through the same parser as a given time, so `s.now` is set either way.
    const std::string text = it == doc.end() ? kDefaultNow : Text(*it, "now");
    if (!engine::WallClock::ParseIso8601(text, s.now, error)) Fail("now", error);
  }
  if (auto it = doc.find("server"); it != doc.end()) s.server = ParseServer(*it);
  if (auto it = doc.find("seed"); it != doc.end())
    s.seed = Integer(*it, "seed", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
  if (auto it = doc.find("screen"); it != doc.end()) {
    // The size is tested before the two elements are read by index.
    if (!it->is_array() || it->size() != 2) Fail("screen", "expected [width, height]");
    s.screenWidth = static_cast<int>(Integer((*it)[0], "screen[0]", 1, 16384));
    s.screenHeight = static_cast<int>(Integer((*it)[1], "screen[1]", 1, 16384));
  }
  if (auto it = doc.find("config"); it != doc.end()) {
    if (!it->is_object()) Fail("config", std::string("expected an object, got ") + Kind(*it));
    s.config = *it;
  }
  if (auto it = doc.find("prefs"); it != doc.end()) {
    if (!it->is_object()) Fail("prefs", std::string("expected an object, got ") + Kind(*it));
    for (auto& [key, value] : it->items()) {
      std::string where = "prefs." + key;
      // The JSON spelling picks the stored type: "3" is a string, 3.0 a float and 3 an int. The
      // float test has to precede is_number(), which is true for integers and floats alike.
      // Booleans, null, arrays and objects are refused.
      if (value.is_string())
        s.prefs[key] = value.get<std::string>();
      else if (value.is_number_float())
        s.prefs[key] = static_cast<float>(Number(value, where));
      else if (value.is_number())
        s.prefs[key] = static_cast<int>(Integer(value, where, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
      else
        Fail(where, std::string("expected an integer, a number or a string, got ") + Kind(value));
    }
  }
  if (auto it = doc.find("maps"); it != doc.end()) s.maps = LevelTexts(*it, "maps");
  if (auto it = doc.find("levelConfig"); it != doc.end()) s.levelConfig = LevelTexts(*it, "levelConfig");
  if (auto it = doc.find("actions"); it != doc.end()) {
    if (!it->is_array()) Fail("actions", std::string("expected an array, got ") + Kind(*it));
    // Indices in messages start at 0, so a fault in the third action reads "actions[2]".
    for (size_t i = 0; i < it->size(); ++i) s.actions.push_back(ParseAction((*it)[i], "actions[" + std::to_string(i) + "]"));
  }
  return s;
}

}  // namespace

// Faults in the text come back in `error` rather than as exceptions. When Parse throws, `scenario`
// has not been assigned and `ok` stays false.
ParseResult ParseScenario(const std::string& text) {
  ParseResult r;
  json doc;
  // Deeper documents would overflow the stack when copied or written.
  if (engine::JsonNestingDepth(text) > engine::kMaxJsonDepth) {
    r.error = "scenario is not valid JSON: nested deeper than " + std::to_string(engine::kMaxJsonDepth) + " levels";
    return r;
  }
  try {
    doc = json::parse(text);
  } catch (const json::out_of_range&) {
    // A number such as 1e999 is well-formed but too large for a double. The library reports that
    // with an exception type that has no byte offset, so no line or column is given.
    r.error = "scenario is not valid JSON: a number is out of range";
    return r;
  } catch (const json::parse_error& e) {
    // nlohmann reports the byte offset; give line and column as editors do.
    size_t offset = e.byte > 0 ? e.byte - 1 : 0, line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    r.error = "scenario is not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column);
    return r;
  }
  try {
    r.scenario = Parse(doc);
    r.ok = true;
  } catch (const Bad& b) {
    r.error = b.message;
  }
  return r;
}

// Built on the first call and shared afterwards. ParseAction does not consult this list, so the
// two must be kept in step by hand.
const std::vector<std::string>& KnownActions() {
  static const std::vector<std::string> names{"launch", "startLevel", "startMode", "click",   "shoot",  "shootAt",
                                              "drag",   "release",    "prop",      "frames",  "seconds", "dump",
                                              "publishConfig", "type"};
  return names;
}

}  // namespace sim
