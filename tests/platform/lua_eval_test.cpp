/*
 * Runs short Lua chunks through LuaEval::Run and checks the three parts of the result: ok, truth
 * and the error text. Globals are passed in with each call, and no chunk relies on an earlier one.
 * Besides ordinary conditions, the tests cover what a run must refuse or cut short.
 */
#include <gtest/gtest.h>

#include "platform/lua_eval.h"

using engine::LuaEval;
using engine::LuaValue;

namespace {

struct Case {
  const char* chunk;
  bool ok;
  bool truth;
};

TEST(LuaEval, ConditionsOverNumericGlobals) {
  // hour goes in as an integer, so hour // 24 is 30 // 24 = 1.
  std::map<std::string, LuaValue> vars{{"ecpm", 12.5}, {"hour", int64_t{30}}};
  const Case cases[] = {
      {"return ecpm > 10 and hour >= 24", true, true},
      {"return ecpm > 20 or hour < 1", true, false},
      {"return (hour // 24) == 1", true, true},  // integer division stays integral
      {"return nil", true, false},
      {"return 0", true, true},  // Lua truth: only nil and false are false
      {"return", true, false},
      {"returnecpm > 1", false, false},  // fused word: a syntax error
      {"return ecpm >", false, false},
      {"return undefinedName.field", false, false},
  };
  for (const Case& c : cases) {
    auto r = LuaEval::Run(c.chunk, vars);
    EXPECT_EQ(r.ok, c.ok) << c.chunk << ": " << r.error;
    EXPECT_EQ(r.truth, c.truth) << c.chunk;
    // The error text is empty exactly when the run succeeded.
    EXPECT_EQ(r.error.empty(), c.ok) << c.chunk;
  }
}

TEST(LuaEval, StringsAndBoolsMapToLuaTypes) {
  auto r = LuaEval::Run("return name == 'abc' and flag == true and #name == 3",
                        {{"name", std::string("abc")}, {"flag", true}});
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.truth);
}

TEST(LuaEval, SandboxRefusesFilesCodeLoadingAndTheOsLibrary) {
  const char* hostile[] = {
      "return os.execute('true')",
      "return io.open('/etc/passwd')",
      "return dofile('/etc/passwd')",
      "return load('return 1')()",
      "return require('os')",
      "return string.dump(print)",
  };
  for (const char* chunk : hostile) {
    auto r = LuaEval::Run(chunk, {});
    EXPECT_FALSE(r.ok) << chunk;
    EXPECT_FALSE(r.truth) << chunk;
  }
}

TEST(LuaEval, RunawayLoopsAndMemoryAreStopped) {
  auto loop = LuaEval::Run("while true do end return true", {});
  EXPECT_FALSE(loop.ok);
  EXPECT_NE(loop.error.find("instruction limit"), std::string::npos) << loop.error;

  // Every string carries its index and so differs from the rest: ten million of over 100 bytes
  // come to more than 1 GB. Either limit may stop the run.
  auto hog = LuaEval::Run("local t = {} for i = 1, 1e7 do t[i] = string.rep('x', 100) .. i end return true", {});
  EXPECT_FALSE(hog.ok);
  // Each run is fresh: the next one works normally.
  EXPECT_TRUE(LuaEval::Run("return true", {}).truth);
}

TEST(LuaEval, PrecompiledChunksAreRefused) {
  // ESC followed by "Lua" is the signature that opens a precompiled chunk.
  std::string binary = "\x1bLua";
  binary += std::string(40, '\0');
  auto r = LuaEval::Run(binary, {});
  EXPECT_FALSE(r.ok);
}

}  // namespace
