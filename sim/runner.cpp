/*
 * Both entry points share one play-through: set up the session, perform the actions in order,
 * collect the output. They differ in how the session's life ends.
 */
#include "sim/runner.h"

#include <memory>

namespace sim {

namespace {

void Play(GameSession& session, const Scenario& scenario, RunResult& result) {
  // A failed setup leaves `ok` false and `output` unfilled, and no action is played.
  if (!session.SetUp(result.error)) return;
  for (const Action& a : scenario.actions) session.Do(a);
  result.output["snapshots"] = session.snapshots();
  result.output["final"] = session.Snapshot();
  result.output["errors"] = session.errors();
  result.ok = true;
}

}  // namespace

RunResult Run(const Scenario& scenario) {
  RunResult result;
  GameSession session(scenario);
  Play(session, scenario, result);
  return result;
}

RunResult RunToExit(const Scenario& scenario, bool& leftStanding) {
  RunResult result;
  auto session = std::make_unique<GameSession>(scenario);
  Play(*session, scenario, result);
  leftStanding = !scenario.server.enabled;
  // With a server, the unique_ptr destroys the session on return.
  if (leftStanding) session.release();  // the process ends next; its memory goes with it
  return result;
}

}  // namespace sim
