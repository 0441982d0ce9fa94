#pragma once
// The game's scene as at app start, on a deterministic clock, an in-memory
// preferences store and a scenario's configuration. The scenario runner plays
// a scenario's actions through it; the level-validation bot plays shots and
// reads the board between them. The game's managers are process-wide, so
// only one session may exist at a time (the bot tries shots in forked copies).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/scenario.h"

namespace sim {

// Frame length of the session's clock.
constexpr double kFrameSeconds = 1.0 / 60.0;
// A shot runs frames until its turn ends, the game is over, or this much game time passed.
constexpr double kShotTimeLimit = 120.0;
// A volley still flying this long after its release is reported as one
// that may never come home (the validation counts them).
constexpr double kLongVolleySeconds = 60.0;
// Longest real time a frame waits for the game's HTTP requests in flight.
constexpr double kHttpWaitSeconds = 5.0;

// What the bot needs to know about the board between turns.
struct BoardState {
  bool started = false;  // the level is being played (shooting may be allowed)
  bool won = false;
  bool lost = false;     // the game ended without a win
  int round = 0;         // turns shot so far
  int allLife = 0;       // lives left on the board
  int blocks = 0;        // blocks with life left (extra-ball blocks not counted)
  int lowestRow = -1;    // index of the lowest row holding such a block, -1 if none
  int rows = 0;          // rows on the board; the last one loses the game
  // Lives left in the rows just above the losing one: [0] the row next to
  // it (it must be cleared by the next shot), [1] the one above, and so on.
  std::array<int, 4> lifeNearFloor{};
  int score = 0;
  int stars = 0;
  int balls = 0;
};

class GameSession {
 public:
  // The scenario must outlive the session.
  explicit GameSession(const Scenario& scenario);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Builds the scene; false with a message when the scenario cannot be set up.
  bool SetUp(std::string& error);

  // Plays one scenario action; what cannot run lands in errors(), "dump"
  // appends to snapshots().
  void Do(const Action& action);

  // The game state as the runner reports it; drains the event, tip, sound
  // and log records gathered since the previous snapshot.
  nlohmann::ordered_json Snapshot();
  const nlohmann::ordered_json& snapshots() const;
  const std::vector<std::string>& errors() const;

  // Starts level `level` and leaves its preview, so shooting is allowed.
  bool StartLevel(int level, std::string& error);
  // Shoots at `angleDegrees` (0 straight up, positive to the right) and runs
  // the turn to its end; false with a message when the shot was refused.
  bool Shoot(double angleDegrees, std::string& error);
  // Shoot() in two halves: the checks and the finger put down on the board
  // (with its frame), which do not depend on the aim, then the aim, the
  // release and the turn. A copy made between the two plays exactly the
  // shot Shoot() would, so the bot presses once and tries every aim from
  // there. FinishShot() only after a BeginShot() that returned true.
  bool BeginShot(std::string& error);
  bool FinishShot(double angleDegrees, std::string& error);
  BoardState State() const;
  // Game time from the last shot's release until its last ball was home
  // (the time the shot ran when a ball was still out at its end).
  double LastFlightSeconds() const;

  // The session plays a trial of the validation bot, in a copy whose picture
  // nobody sees and whose memory is put back afterwards: from each shot's
  // release to the end of its turn the endless looks stand still
  // (engine::DOTween::FreezeLooks), which changes nothing the game decides.
  void SetTrial(bool trial);

  // Frame length of the session's clock from now on (kFrameSeconds unless
  // set). The balls move in fixed steps, so longer frames play the same
  // shots with fewer per-frame updates; the bot's trial copies use that.
  void SetFrameSeconds(double seconds);

  // The scenario's own server, for tests that look behind the game: its
  // database file ("" without `server`), and stopping it mid-run (the
  // game must play on without it).
  std::string ServerDatabase() const;
  void StopRewardServer();

  struct Impl;  // defined in the .cpp only

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
