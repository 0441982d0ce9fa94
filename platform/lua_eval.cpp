/*
 * Runs a Lua chunk in an interpreter created for that one call and reduces its outcome to a truth
 * value or an error text. Run opens a trimmed set of libraries, sets the caller's globals,
 * installs the instruction hook, then loads and calls the chunk. Memory goes through an allocator
 * that counts bytes in a Budget on Run's stack, which therefore has to outlive lua_close.
 */
#include "platform/lua_eval.h"

#include <lua.hpp>

#include <cstdlib>

namespace engine {

namespace {

struct Budget {
  size_t used = 0;
};

void* LimitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* budget = static_cast<Budget*>(ud);
  // For a new block Lua passes an object kind in osize, not a size, so it must not be subtracted.
  size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    budget->used -= old;
    std::free(ptr);
    return nullptr;
  }
  // With 100 bytes used, growing a block from 40 to 60 is checked as 100 - 40 + 60 = 120.
  if (budget->used - old + nsize > LuaEval::kMemoryLimit) return nullptr;  // Lua reports "not enough memory"
  void* p = std::realloc(ptr, nsize);
  // A failed realloc leaves the old block alive, so the count stays as it was.
  if (p) budget->used = budget->used - old + nsize;
  return p;
}

void CountHook(lua_State* L, lua_Debug*) { luaL_error(L, "instruction limit reached"); }

void OpenSafeLibraries(lua_State* L) {
  luaL_requiref(L, "_G", luaopen_base, 1);
  luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
  luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
  luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
  // Each luaL_requiref leaves its module on the stack.
  lua_pop(L, 4);
  // Base functions that load code or read files go: a condition needs none.
  for (const char* name : {"dofile", "loadfile", "load", "require", "collectgarbage", "rawset", "setmetatable"}) {
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  // string.dump exposes bytecode; no use here.
  lua_getglobal(L, LUA_STRLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  lua_pop(L, 1);
}

void PushValue(lua_State* L, const LuaValue& v) {
  if (auto* b = std::get_if<bool>(&v))
    lua_pushboolean(L, *b);
  else if (auto* i = std::get_if<int64_t>(&v))
    lua_pushinteger(L, static_cast<lua_Integer>(*i));
  else if (auto* d = std::get_if<double>(&v))
    lua_pushnumber(L, *d);
  else
    lua_pushlstring(L, std::get<std::string>(v).data(), std::get<std::string>(v).size());
}

}  // namespace

LuaResult LuaEval::Run(const std::string& chunk, const std::map<std::string, LuaValue>& globals) {
  LuaResult result;
  Budget budget;
  lua_State* L = lua_newstate(LimitedAlloc, &budget);
  if (!L) {
    result.error = "could not create a Lua interpreter";
    return result;
  }
  OpenSafeLibraries(L);
  // Set after the libraries, so a global named "math" would replace that table.
  for (auto& [name, value] : globals) {
    PushValue(L, value);
    lua_setglobal(L, name.c_str());
  }
  lua_sethook(L, CountHook, LUA_MASKCOUNT, static_cast<int>(kInstructionLimit));
  // Text only: a precompiled binary chunk could break the interpreter.
  int rc = luaL_loadbufferx(L, chunk.data(), chunk.size(), "=condition", "t");
  // Asks for exactly one result: a chunk that returns nothing yields nil, hence ok with truth
  // false.
  if (rc == LUA_OK) rc = lua_pcall(L, 0, 1, 0);
  if (rc == LUA_OK) {
    result.ok = true;
    result.truth = lua_toboolean(L, -1) != 0;
  } else {
    const char* msg = lua_tostring(L, -1);
    // The message belongs to the interpreter, so it is copied before lua_close; an error object
    // such as a table has no text and gets the fallback.
    result.error = msg ? msg : "Lua error";
  }
  lua_close(L);
  return result;
}

}  // namespace engine
