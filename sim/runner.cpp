#include "sim/runner.h"

namespace sim {

RunResult Run(const Scenario& scenario) {
  RunResult result;
  GameSession session(scenario);
  if (!session.SetUp(result.error)) return result;
  for (const Action& a : scenario.actions) session.Do(a);
  result.output["snapshots"] = session.snapshots();
  result.output["final"] = session.Snapshot();
  result.output["errors"] = session.errors();
  result.ok = true;
  return result;
}

}  // namespace sim
