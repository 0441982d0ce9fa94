#pragma once
// Evaluates the condition strings that configuration records carry (for
// example trackIOInitEval over ecpm and hour).
//
// EvalExpression2 runs "return" immediately followed by the expression in a
// fresh sandboxed Lua interpreter, so expressions are written with a leading
// space or parenthesis (" ecpm > 10"); one that starts with a letter fuses
// with the keyword and fails. Any failure answers false, logs
// "EvalExpression2Error==<error>" and sends the tracking event
// "EvalExpression2Error" with the parameter "error".
//
// EvalExpression is the table-expression form of the same contract.
//
// The tracking manager sits above this tier, so the event goes through a
// settable sender; without one the event is only logged.
#include <functional>
#include <map>
#include <string>

#include "platform/lua_eval.h"

class EvalUtils {
 public:
  using Values = std::map<std::string, engine::LuaValue>;
  using TrackingSender = std::function<void(const std::string& eventName, const std::map<std::string, std::string>&)>;

  static bool EvalExpression2(const std::string& expression, const Values& values);

  // The same contract in the table-expression language instead of Lua:
  // "&&", "||" and "!" are first rewritten to And, Or and "Not "; the values
  // are columns of a one-row table, with the extra column RAND (a uniform
  // integer from 0 to 99). Or, And, Not, = <> < > <= >=, + - * / %,
  // parentheses, numbers, 'strings', true/false and [column names]; strings
  // compare ignoring case. An error is logged and answers false.
  static bool EvalExpression(const std::string& expression, const Values& values);

  static void SetTrackingSender(TrackingSender sender);
};
