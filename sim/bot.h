#pragma once
// The level-validation bot: plays a level through the real game core, one
// turn at a time. At each turn it tries candidate angles in copies of the
// process (the game's managers are process-wide, so a copy is the only way
// to try a shot without disturbing the game), reads back what each shot
// did, picks the best by Rate() and then plays that shot itself.
// How the copies are made (TrialMode): where the program's allocator keeps
// the heap in one arena (brickvolley-bot's release build) a turn forks one
// copy per job, and each copy takes trial after trial from a memory
// snapshot of itself, putting back after each the pages it wrote
// (sim/trial_memory.h); elsewhere (the sanitizer builds, the tests, a kernel
// without the write tracking) every trial is a fork of its own.
// The search is coarse to fine: a coarse fan of angles, then finer angles
// around the best few. The copies run at the game's frame length unless
// told to run longer frames (cheaper, but with the windows' timers they
// foretell the real shot less often); the parent counts how often a trial
// foretold the shot it then played. The result depends only on the level,
// the seed and the options (not on how many copies run at once).
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct BotOptions {
  std::optional<int> extraBalls;   // unset: the configuration record's default
  long long seed = 1;
  int turnLimit = 150;             // turns per level before the bot gives up (a loss)
  double childTimeoutSeconds = 30; // a candidate running longer is dropped
  int jobs = 2;                    // candidate shots tried at once
  // Set: exactly these candidates each turn (no refinement). Empty: the
  // coarse-to-fine search of SearchPlan.
  std::vector<double> angles;
  // Frame length of the trial copies; 0: the session's normal frame, so a
  // trial plays exactly the shot the game will (longer frames are cheaper
  // but foretell the real shot less often with the windows' timers).
  double trialFrameSeconds = 0;
  // How trials are taken back: Auto takes them in place from a memory
  // snapshot when the allocator and the kernel allow it, else forks each;
  // Fork always forks each; Memory is Auto that says so when it cannot.
  enum class Trials { Auto, Fork, Memory };
  Trials trials = Trials::Auto;
  // After each trial taken in place, compare every writable mapping with
  // the snapshot (slow; a rewind that missed anything is counted).
  bool checkTrials = false;
  // A player who does not look ahead: each turn one aim drawn uniformly from
  // the aimable range (from the seed and the level), no trials. What such
  // play earns measures how much the stars ask for.
  bool randomAim = false;
};

// The coarse-to-fine search: `coarse` first, then for each step of `refine`
// the angles that far either side of the `keep` best tried so far (only
// angles not tried yet and within the aimable range).
struct SearchPlan {
  std::vector<double> coarse;
  std::vector<double> refine;
  int keep = 3;
};
SearchPlan DefaultSearch();

// Angles whose aim the game accepts (it refuses 85 degrees and flatter).
constexpr double kMaxAimDegrees = 84;

// What one shot did, as a forked copy reports it.
struct ShotOutcome {
  bool ok = false;       // the shot ran and reported
  bool won = false;
  bool lost = false;
  int lifeRemoved = 0;   // lives taken off the board
  int blocksDestroyed = 0;
  int lowestRow = -1;    // lowest row still holding a block after the turn (-1: none)
  int rows = 0;          // rows on the board; a block in the last one loses the game
  bool shot = true;      // the balls flew (false: the game refused the aim, nothing moved)
  int ballsGained = 0;   // add-ball cells collected
  // Lives left just above the losing row after the shot (see BoardState).
  std::array<int, 4> lifeNearFloor{};
  // Game time until the last ball was home (see GameSession::LastFlightSeconds);
  // kept also when the shot failed, a ball still being out after the time limit.
  double flightSeconds = 0;
};

// A shot whose volley was still flying kLongVolleySeconds after its release.
struct LongVolley {
  int turn = 0;
  double angle = 0;
  double seconds = 0;
  bool trial = false;  // a candidate tried in a copy (false: the shot played)
};

// -80..80 degrees in steps of 4, then the shallow bank shots along the walls
// (the exhaustive search the coarse-to-fine one is measured against).
std::vector<double> DefaultAngles();

// Higher is better: a win beats everything and a loss (or a shot that never
// flew) loses to everything;
// otherwise lives removed, plus 10 per block destroyed, plus 5 per ball
// gained (more balls for every later turn; sometimes the only way to free
// what rests on a collectable cell), minus 400 per row the lowest block
// stands within three rows of the losing row, minus the lives left just
// above the losing row, weighted by how soon they land (2 for the next row
// down, then 1.5, 1 and 0.5). Without that last term the bot chases the
// biggest damage anywhere and lets a dense bottom row walk down to the floor.
double Rate(const ShotOutcome& outcome);

// The board after a turn, for progress output.
struct BoardStateSummary {
  int blocks = 0;     // blocks with life left
  int allLife = 0;    // their lives
  int lowestRow = -1;
  int rows = 0;
  int balls = 0;
};

struct TurnReport {
  int turn = 0;
  double angle = 0;
  int blocksDestroyed = 0;
  int score = 0;
  BoardStateSummary board;  // after the turn
};

struct LevelResult {
  int level = 0;
  bool won = false;
  int turns = 0;
  int score = 0;
  int stars = 0;
  int trials = 0;           // candidate shots tried in copies
  int foretold = 0;         // turns whose real shot did exactly what its trial reported
  std::string error;  // set when the level could not be played at all
  std::vector<LongVolley> longVolleys;  // shots and trials that flew too long
  int trialsKilled = 0;     // candidate copies killed at their time limit (flight unknown)
  int trialsInPlace = 0;    // of `trials`, taken back in place from a memory snapshot
  int rewindsFailed = 0;    // in-place trials not put back exactly (or whose check failed)
};

// Whether this process can take trials in place (the arena allocator is in).
bool CanTrialInPlace();

struct BoardState;  // sim/game_session.h
// What a turn did, for onTurn callbacks: the board before and after it.
TurnReport TurnAfter(int turn, double angle, const BoardState& before, const BoardState& after);
// The level's outcome as the board ends: won, score and stars.
void Finish(LevelResult& result, const BoardState& end);

// Plays `level` from its start to a win, a loss or the turn limit.
LevelResult PlayLevel(int level, const BotOptions& options,
                      const std::function<void(const TurnReport&)>& onTurn = {});

// Pipe helpers for the forked copies: the whole buffer or false (EINTR retried).
bool WriteAll(int fd, const void* data, size_t size);
bool ReadAll(int fd, void* data, size_t size);

// "1-10,12,20-25,100-200/10" (the last: every tenth) -> the levels in order, each once; nullopt with a message on bad input.
std::optional<std::vector<int>> ParseLevels(const std::string& text, int maxLevel, std::string& error);

}  // namespace sim
