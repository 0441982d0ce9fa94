/*
 * Runs a condition string as Lua and turns a failed run into false, reported through a replaceable
 * sender and the log.
 */
#include "config/eval_utils.h"

#include <utility>

#include "platform/log.h"

namespace {

EvalUtils::TrackingSender& Sender() {
  // Built on first use, so a sender can be set even during static initialisation elsewhere.
  static EvalUtils::TrackingSender sender;
  return sender;
}

}  // namespace

void EvalUtils::SetTrackingSender(TrackingSender sender) { Sender() = std::move(sender); }

bool EvalUtils::EvalExpression2(const std::string& expression, const Values& values) {
  const engine::LuaResult result = engine::LuaEval::Run("return" + expression, values);
  if (result.ok) return result.truth;
  if (Sender()) {
    // A throwing sender must not cost the caller its false answer.
    try {
      Sender()("EvalExpression2Error", {{"error", result.error}});
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("EvalExpression2Error tracking failed: ") + e.what());
    } catch (...) {
      engine::Log::Error("EvalExpression2Error tracking failed");
    }
  }
  engine::Log::Info("EvalExpression2Error==" + result.error);
  return false;
}
