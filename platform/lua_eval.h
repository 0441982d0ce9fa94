#pragma once
// Evaluates small Lua chunks, such as the condition strings that arrive with
// the remote configuration. Those strings are downloaded, so each runs in a
// fresh sandboxed interpreter: only the pure libraries (base functions that
// cannot load code or touch files, string, math, table), a cap on executed
// instructions and on memory, so a hostile or broken string can neither
// reach the machine nor hang the game.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

using LuaValue = std::variant<bool, int64_t, double, std::string>;

struct LuaResult {
  bool ok = false;       // the chunk ran to its end
  bool truth = false;    // truth of the first returned value (only nil and false are false)
  std::string error;     // syntax or run-time error, or the limit that stopped it
};

class LuaEval {
 public:
  // Runs `chunk` with `globals` set as global variables.
  static LuaResult Run(const std::string& chunk, const std::map<std::string, LuaValue>& globals);

  static constexpr int64_t kInstructionLimit = 1'000'000;
  static constexpr size_t kMemoryLimit = 4 * 1024 * 1024;
};

}  // namespace engine
