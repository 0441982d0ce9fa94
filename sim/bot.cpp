#include "sim/bot.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "platform/random.h"
#include "sim/game_session.h"
#include "sim/scenario.h"
#include "sim/trial_memory.h"

namespace sim {

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::vector<double> DefaultAngles() {
  std::vector<double> angles;
  for (int a = -80; a <= 80; a += 4) angles.push_back(a);
  for (double a : {-kMaxAimDegrees, -82.0, 82.0, kMaxAimDegrees}) angles.push_back(a);
  return angles;
}

SearchPlan DefaultSearch() {
  SearchPlan plan;
  for (int a = -80; a <= 80; a += 10) plan.coarse.push_back(a);
  plan.coarse.push_back(-kMaxAimDegrees);
  plan.coarse.push_back(kMaxAimDegrees);
  plan.refine = {5, 2.5};
  plan.keep = 3;
  return plan;
}

double Rate(const ShotOutcome& o) {
  if (!o.ok) return -2e9;
  if (!o.shot) return -1.5e9;  // the board did not move: the turn would repeat forever
  if (o.won) return 1e9;
  if (o.lost) return -1e9;
  double rate = o.lifeRemoved + 10.0 * o.blocksDestroyed + 5.0 * o.ballsGained;
  if (o.lowestRow >= 0) {
    int margin = (o.rows - 1) - o.lowestRow;  // rows left before the losing one
    if (margin < 3) rate -= 400.0 * (3 - margin);
  }
  const size_t watched = o.lifeNearFloor.size();
  for (size_t m = 0; m < watched; ++m) rate -= 0.5 * static_cast<double>(watched - m) * o.lifeNearFloor[m];
  return rate;
}

namespace {

ShotOutcome Measure(const BoardState& before, const BoardState& after) {
  ShotOutcome o;
  o.ok = true;
  o.won = after.won;
  o.lost = after.lost;
  o.lifeRemoved = before.allLife - after.allLife;
  o.blocksDestroyed = before.blocks - after.blocks;
  o.lowestRow = after.lowestRow;
  o.rows = after.rows;
  o.shot = after.round != before.round || after.won || after.lost;
  o.ballsGained = after.balls - before.balls;
  o.lifeNearFloor = after.lifeNearFloor;
  return o;
}

bool SameOutcome(const ShotOutcome& a, const ShotOutcome& b) {
  return a.ok == b.ok && a.won == b.won && a.lost == b.lost && a.lifeRemoved == b.lifeRemoved &&
         a.blocksDestroyed == b.blocksDestroyed && a.lowestRow == b.lowestRow && a.shot == b.shot &&
         a.ballsGained == b.ballsGained && a.lifeNearFloor == b.lifeNearFloor;
}

// One trial shot from the state the process is in; what it did. Every
// object it makes is gone when it returns, so nothing it owns outlives a
// rewind of the memory.
__attribute__((noinline)) ShotOutcome RunTrial(GameSession& session, const BoardState& before, bool pressed,
                                               double angle, double frameSeconds) {
  std::string error;
  ShotOutcome o;
  session.SetTrial(true);  // undone with the rest of the trial (the copy exits or rewinds)
  if (frameSeconds > 0) session.SetFrameSeconds(frameSeconds);
  if (pressed ? session.FinishShot(angle, error) : session.Shoot(angle, error)) o = Measure(before, session.State());
  o.flightSeconds = session.LastFlightSeconds();
  return o;
}

// A candidate being tried in a forked copy.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  size_t index = 0;
  std::chrono::steady_clock::time_point deadline;
};

// Forks a copy that shoots `angle` and writes its ShotOutcome to a pipe.
// The copy never returns: it leaves with _exit so no destructor of the
// shared scene runs twice. `pressed`: the session has begun the shot
// (GameSession::BeginShot), so the copy only aims and releases; every copy
// then shares the press and its frame instead of each doing it again.
// `frameSeconds` 0: the session's normal frame.
bool Spawn(GameSession& session, const BoardState& before, bool pressed, double angle, size_t index,
           const BotOptions& options, double frameSeconds, Child& child) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    const ShotOutcome o = RunTrial(session, before, pressed, angle, frameSeconds);
    WriteAll(fds[1], &o, sizeof o);
    _exit(0);
  }
  close(fds[1]);
  child.pid = pid;
  child.fd = fds[0];
  child.index = index;
  child.deadline = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<long long>(options.childTimeoutSeconds * 1000));
  return true;
}

// ------------------------------------------------------------ trials in place

// What the parent asks a turn's copy, and what the copy answers.
struct TrialRequest {
  double angle = 0;
  double frameSeconds = 0;
  int pressed = 0;
};
enum class Rewound : int { Yes, NoSnapshot, No };
struct TrialReply {
  ShotOutcome outcome;
  Rewound rewound = Rewound::Yes;
  char why[200] = {};
};

// The process cannot take trials in place (the first copy could not mark
// its memory): every later trial forks. Said once on stderr.
bool g_inPlaceRefused = false;

// A turn's copy: forked once the turn's shot is pressed, it marks its
// memory, then for each request plays the trial, puts its memory back and
// answers. It leaves when the parent closes the pipe (or a rewind failed).
[[noreturn]] void ServeTrials(GameSession& session, const BoardState& before, int in, int out, bool check) {
  if (check) trial_memory::EnableCheck(__builtin_frame_address(0));
  std::string why;
  const bool marked = trial_memory::Adopt(why);
  TrialRequest request;
  while (ReadAll(in, &request, sizeof request)) {
    TrialReply reply;
    if (!marked) {
      reply.rewound = Rewound::NoSnapshot;
      std::snprintf(reply.why, sizeof reply.why, "%s", why.c_str());
      WriteAll(out, &reply, sizeof reply);
      _exit(0);
    }
    reply.outcome = RunTrial(session, before, request.pressed != 0, request.angle, request.frameSeconds);
    const char* failed = nullptr;
    if (!trial_memory::Rewind(failed) || (check && !trial_memory::Check(failed))) {
      reply.rewound = Rewound::No;
      std::snprintf(reply.why, sizeof reply.why, "%s", failed ? failed : "");
    }
    WriteAll(out, &reply, sizeof reply);
    if (reply.rewound != Rewound::Yes) _exit(0);
  }
  _exit(0);
}

struct TurnCopy {
  pid_t pid = -1;
  int toCopy = -1, fromCopy = -1;
};

void Close(TurnCopy& c, bool kill_) {
  if (c.pid < 0) return;
  if (kill_) kill(c.pid, SIGKILL);
  close(c.toCopy);
  close(c.fromCopy);
  waitpid(c.pid, nullptr, 0);
  c = TurnCopy{};
}

bool Start(TurnCopy& c, GameSession& session, const BoardState& before, bool check) {
  int down[2], up[2];
  if (pipe(down) != 0) return false;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return false;
  }
  std::fflush(nullptr);
  // The record of the memory is brought up to date right before the fork:
  // the copy takes it as the state it puts back after each trial.
  std::string why;
  if (!trial_memory::Keep(why)) {
    std::fprintf(stderr, "brickvolley-bot: trials are forked one by one: %s\n", why.c_str());
    g_inPlaceRefused = true;
    for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    ServeTrials(session, before, down[0], up[1], check);
  }
  close(down[0]);
  close(up[1]);
  if (pid < 0) {
    close(down[1]);
    close(up[0]);
    return false;
  }
  c = {pid, down[1], up[0]};
  return true;
}

// The copies of one turn: made when its first trial is asked for, ended
// when the turn's search is over (the parent then plays its shot). They
// are killed, not asked to leave: each holds the others' pipes.
struct TurnCopies {
  std::vector<TurnCopy> copies;
  void CloseAll() {
    for (TurnCopy& c : copies) Close(c, true);
    copies.clear();
  }
  ~TurnCopies() { CloseAll(); }
};

ShotOutcome Collect(Child& child, bool timedOut) {
  ShotOutcome o;
  if (timedOut) {
    kill(child.pid, SIGKILL);
  } else {
    ShotOutcome got;
    if (ReadAll(child.fd, &got, sizeof got)) o = got;
  }
  close(child.fd);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return o;
}

// Tries the angles, at most `jobs` at a time; outcomes in the angles' order.
// Once a candidate wins, the later ones are not needed (the earliest win is
// taken whatever else wins): they are not started, or killed, and stay "not
// ok". Every candidate before the earliest win always runs, so the choice
// does not depend on how many copies run at once.
// Trials whose volley flew too long, or whose copy had to be killed, are
// recorded in `result` (for turn `turn`).
// `before`: the board before the shot began; `pressed` as for Spawn.
std::vector<ShotOutcome> TryAll(GameSession& session, const BoardState& before, bool pressed,
                                const std::vector<double>& angles, const BotOptions& options, LevelResult& result,
                                int turn, double frameSeconds);

bool InPlace(const BotOptions& options) {
  return options.trials != BotOptions::Trials::Fork && CanTrialInPlace() && !g_inPlaceRefused;
}

// TryAll in the turn's copies, each taking its trials in place: the same
// outcomes in the same order (a candidate after the earliest win is not
// started, or its outcome is dropped, so it stays "not ok"). A copy that
// cannot mark its memory turns in-place trials off for the process, and the
// trial is forked instead; one whose rewind failed is replaced.
std::vector<ShotOutcome> TryInPlace(TurnCopies& turnCopies, GameSession& session, const BoardState& before,
                                    bool pressed, const std::vector<double>& angles, const BotOptions& options,
                                    LevelResult& result, int turn, double frameSeconds) {
  std::vector<ShotOutcome> outcomes(angles.size());
  const size_t jobs = static_cast<size_t>(options.jobs < 1 ? 1 : options.jobs);
  std::vector<TurnCopy>& copies = turnCopies.copies;
  if (copies.size() < jobs) copies.resize(jobs);
  struct Busy {
    size_t copy, index;
    std::chrono::steady_clock::time_point deadline;
  };
  std::vector<Busy> busy;
  std::vector<bool> isBusy(copies.size(), false);
  size_t next = 0, end = angles.size();
  const auto limit = std::chrono::milliseconds(static_cast<long long>(options.childTimeoutSeconds * 1000));
  auto finish = [&](size_t index, const ShotOutcome& got) {
    outcomes[index] = got;
    if (got.flightSeconds > kLongVolleySeconds) result.longVolleys.push_back({turn, angles[index], got.flightSeconds, true});
    if (got.won) end = std::min(end, index + 1);
  };
  while (next < end || !busy.empty()) {
    for (size_t k = 0; k < copies.size() && next < end; ++k) {
      if (isBusy[k]) continue;
      TurnCopy& c = copies[k];
      TrialRequest request{angles[next], frameSeconds, pressed ? 1 : 0};
      if (c.pid < 0 && !Start(c, session, before, options.checkTrials)) {
        if (g_inPlaceRefused) break;  // the rest are forked one by one, below
        ++next;  // a copy that cannot be made leaves its outcome "not ok"
        continue;
      }
      if (!WriteAll(c.toCopy, &request, sizeof request)) {
        Close(c, true);
        ++next;
        continue;
      }
      ++result.trials;
      busy.push_back({k, next++, std::chrono::steady_clock::now() + limit});
      isBusy[k] = true;
    }
    if (g_inPlaceRefused && busy.empty()) {
      // The rest the old way.
      if (next < end) {
        std::vector<double> rest(angles.begin() + static_cast<long>(next), angles.begin() + static_cast<long>(end));
        std::vector<ShotOutcome> got = TryAll(session, before, pressed, rest, options, result, turn, frameSeconds);
        for (size_t k = 0; k < got.size(); ++k) finish(next + k, got[k]);
      }
      break;
    }
    if (busy.empty()) continue;
    std::vector<pollfd> fds;
    for (const Busy& b : busy) fds.push_back({copies[b.copy].fromCopy, POLLIN, 0});
    auto now = std::chrono::steady_clock::now();
    auto soonest = busy.front().deadline;
    for (const Busy& b : busy) soonest = std::min(soonest, b.deadline);
    int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count());
    poll(fds.data(), fds.size(), wait < 0 ? 0 : wait + 1);
    now = std::chrono::steady_clock::now();
    for (size_t i = busy.size(); i-- > 0;) {
      const Busy b = busy[i];
      const bool ready = fds[i].revents != 0;
      if (!ready && now < b.deadline) continue;
      busy.erase(busy.begin() + static_cast<long>(i));
      isBusy[b.copy] = false;
      TurnCopy& c = copies[b.copy];
      TrialReply reply;
      if (!ready) {  // past its time limit: the copy goes, the outcome stays "not ok"
        ++result.trialsKilled;
        Close(c, true);
        continue;
      }
      if (!ReadAll(c.fromCopy, &reply, sizeof reply)) {
        Close(c, true);
        continue;
      }
      if (reply.rewound == Rewound::NoSnapshot) {
        std::fprintf(stderr, "brickvolley-bot: trials are forked one by one: %s\n", reply.why);
        g_inPlaceRefused = true;
        Close(c, true);
        --result.trials;  // TryAll counts it again
        finish(b.index, TryAll(session, before, pressed, {angles[b.index]}, options, result, turn, frameSeconds).front());
        continue;
      }
      ++result.trialsInPlace;
      if (reply.rewound == Rewound::No) {
        std::fprintf(stderr, "brickvolley-bot: level %d turn %d: a trial's memory was not put back (%s); its copy is replaced\n",
                     result.level, turn, reply.why);
        ++result.rewindsFailed;
        Close(c, true);
      }
      finish(b.index, reply.outcome);
    }
  }
  for (size_t i = end; i < outcomes.size(); ++i) outcomes[i] = ShotOutcome{};
  return outcomes;
}

std::vector<ShotOutcome> TryAll(GameSession& session, const BoardState& before, bool pressed,
                                const std::vector<double>& angles, const BotOptions& options, LevelResult& result,
                                int turn, double frameSeconds) {
  int& trials = result.trials;
  std::vector<ShotOutcome> outcomes(angles.size());
  std::vector<Child> running;
  size_t next = 0, end = angles.size();
  const int jobs = options.jobs < 1 ? 1 : options.jobs;
  while (next < end || !running.empty()) {
    while (next < end && static_cast<int>(running.size()) < jobs) {
      Child c;
      if (Spawn(session, before, pressed, angles[next], next, options, frameSeconds, c)) {
        running.push_back(c);
        ++trials;
      }
      // A copy that cannot be made leaves its outcome "not ok".
      ++next;
    }
    if (running.empty()) continue;
    std::vector<pollfd> fds;
    for (auto& c : running) fds.push_back({c.fd, POLLIN, 0});
    auto now = std::chrono::steady_clock::now();
    auto soonest = running.front().deadline;
    for (auto& c : running) soonest = std::min(soonest, c.deadline);
    int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count());
    poll(fds.data(), fds.size(), wait < 0 ? 0 : wait + 1);
    now = std::chrono::steady_clock::now();
    for (size_t i = running.size(); i-- > 0;) {
      bool ready = fds[i].revents != 0;
      bool late = now >= running[i].deadline;
      if (!ready && !late) continue;
      const ShotOutcome& got = outcomes[running[i].index] = Collect(running[i], !ready);
      if (!ready) ++result.trialsKilled;
      if (got.flightSeconds > kLongVolleySeconds)
        result.longVolleys.push_back({turn, angles[running[i].index], got.flightSeconds, true});
      if (outcomes[running[i].index].won) end = std::min(end, running[i].index + 1);
      running.erase(running.begin() + static_cast<long>(i));
    }
    for (size_t i = running.size(); i-- > 0;) {
      if (running[i].index < end) continue;
      Collect(running[i], true);
      running.erase(running.begin() + static_cast<long>(i));
    }
  }
  return outcomes;
}

struct Choice {
  double angle = 0;
  ShotOutcome outcome;
};

// The candidates of one turn, best first (ties keep the order tried).
std::vector<Choice> Ranked(const std::vector<double>& angles, const std::vector<ShotOutcome>& outcomes) {
  std::vector<Choice> ranked;
  for (size_t i = 0; i < angles.size(); ++i) ranked.push_back({angles[i], outcomes[i]});
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Choice& a, const Choice& b) { return Rate(a.outcome) > Rate(b.outcome); });
  return ranked;
}

// The turn being searched: the board before it, whether the session
// has begun the shot (every trial then starts from that press), and the
// copies that take its trials in place.
struct Turn {
  int number = 0;
  BoardState before;
  bool pressed = false;
  TurnCopies* copies = nullptr;
};

// The trials of one turn, in place or forked one by one.
std::vector<ShotOutcome> TryTurn(GameSession& session, const Turn& t, const std::vector<double>& angles,
                                 const BotOptions& options, LevelResult& result, double frameSeconds) {
  if (t.copies && InPlace(options))
    return TryInPlace(*t.copies, session, t.before, t.pressed, angles, options, result, t.number, frameSeconds);
  return TryAll(session, t.before, t.pressed, angles, options, result, t.number, frameSeconds);
}

// One turn's search: the fixed candidates, or coarse to fine.
std::vector<Choice> Search(GameSession& session, const Turn& t, const BotOptions& options, LevelResult& result) {
  const double frame = options.trialFrameSeconds;
  auto tryAll = [&](const std::vector<double>& angles) { return TryTurn(session, t, angles, options, result, frame); };
  if (!options.angles.empty()) return Ranked(options.angles, tryAll(options.angles));
  const SearchPlan plan = DefaultSearch();
  std::vector<double> tried = plan.coarse;
  std::vector<ShotOutcome> outcomes = tryAll(tried);
  for (double step : plan.refine) {
    std::vector<Choice> ranked = Ranked(tried, outcomes);
    if (ranked.front().outcome.won) break;
    std::vector<double> more;
    for (size_t k = 0; k < ranked.size() && k < static_cast<size_t>(plan.keep); ++k) {
      if (!ranked[k].outcome.ok || !ranked[k].outcome.shot) break;
      for (double a : {ranked[k].angle - step, ranked[k].angle + step}) {
        if (a < -kMaxAimDegrees || a > kMaxAimDegrees) continue;
        bool known = std::find(tried.begin(), tried.end(), a) != tried.end() ||
                     std::find(more.begin(), more.end(), a) != more.end();
        if (!known) more.push_back(a);
      }
    }
    if (more.empty()) break;
    std::vector<ShotOutcome> got = tryAll(more);
    tried.insert(tried.end(), more.begin(), more.end());
    outcomes.insert(outcomes.end(), got.begin(), got.end());
  }
  return Ranked(tried, outcomes);
}

// With longer trial frames a trial is nearly, not exactly, the real shot:
// the best few are played once more at the game's own frame length, best
// first, and the first that neither loses nor fails (a ball that never
// comes home, say) is taken; if all do, the best of those replays. The
// outcome returned is the exact one.
Choice Verified(GameSession& session, const Turn& t, const std::vector<Choice>& ranked, const BotOptions& options,
                LevelResult& result) {
  if (options.trialFrameSeconds <= 0) return ranked.front();
  constexpr size_t kMaxReplays = 4;
  std::vector<Choice> replayed;
  for (size_t k = 0; k < ranked.size() && k < kMaxReplays; ++k) {
    if (!ranked[k].outcome.ok) break;
    Choice c{ranked[k].angle, TryTurn(session, t, {ranked[k].angle}, options, result, 0).front()};
    if (c.outcome.ok && c.outcome.shot && !c.outcome.lost) return c;
    replayed.push_back(c);
  }
  if (replayed.empty()) return ranked.front();
  // The first of the best (max_element keeps the first of equals).
  return *std::max_element(replayed.begin(), replayed.end(),
                           [](const Choice& a, const Choice& b) { return Rate(a.outcome) < Rate(b.outcome); });
}

}  // namespace

LevelResult PlayLevel(int level, const BotOptions& options, const std::function<void(const TurnReport&)>& onTurn) {
  LevelResult result;
  result.level = level;
  Scenario scenario;
  scenario.seed = options.seed;
  if (options.extraBalls) scenario.config["startExtraBall"] = *options.extraBalls;
  GameSession session(scenario);
  if (!session.SetUp(result.error) || !session.StartLevel(level, result.error)) return result;
  BoardState state = session.State();
  std::mt19937_64 aim(static_cast<uint64_t>(options.seed) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(level));
  for (int turn = 1; turn <= options.turnLimit && state.started && !state.won; ++turn) {
    std::vector<Choice> ranked;
    Choice choice;
    TurnCopies copies;
    Turn t{turn, state, false, &copies};
    if (options.randomAim) {
      choice.angle = -kMaxAimDegrees + 2 * kMaxAimDegrees * engine::UniformUnit(aim);
    } else {
      // Trials at the game's own frame share the press that starts every
      // shot. (Longer trial frames would play the press at the longer
      // frame, so there each copy shoots whole, as before.) A shot the game
      // refuses is refused in each copy too, with the same message.
      std::string refused;
      t.pressed = options.trialFrameSeconds <= 0 && session.BeginShot(refused);
      ranked = Search(session, t, options, result);
      choice = Verified(session, t, ranked, options, result);
      copies.CloseAll();  // the copies go before the shot is played
    }
    BoardState before = state;
    const bool shot =
        t.pressed ? session.FinishShot(choice.angle, result.error) : session.Shoot(choice.angle, result.error);
    if (session.LastFlightSeconds() > kLongVolleySeconds)
      result.longVolleys.push_back({turn, choice.angle, session.LastFlightSeconds(), false});
    if (!shot) break;
    state = session.State();
    result.turns = turn;
    // How well the fast trial of the angle played foretold the real shot.
    for (const Choice& c : ranked)
      if (c.angle == choice.angle) {
        if (SameOutcome(c.outcome, Measure(before, state))) ++result.foretold;
        break;
      }
    if (onTurn) onTurn(TurnAfter(turn, choice.angle, before, state));
  }
  Finish(result, session.State());
  return result;
}

bool CanTrialInPlace() { return trial_memory::Available(); }

TurnReport TurnAfter(int turn, double angle, const BoardState& before, const BoardState& after) {
  return {turn, angle, before.blocks - after.blocks, after.score,
          {after.blocks, after.allLife, after.lowestRow, after.rows, after.balls}};
}

void Finish(LevelResult& result, const BoardState& end) {
  result.won = end.won;
  result.score = end.score;
  result.stars = end.stars;
}

std::optional<std::vector<int>> ParseLevels(const std::string& text, int maxLevel, std::string& error) {
  std::vector<int> levels;
  std::set<int> seen;
  size_t pos = 0;
  auto number = [&](const std::string& s, int& out) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(s);
    return out >= 1 && out <= maxLevel;
  };
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    int from = 0, to = 0, step = 1;
    size_t slash = part.find('/');
    if (slash != std::string::npos) {
      if (!number(part.substr(slash + 1), step)) step = 0;
      part = part.substr(0, slash);
    }
    size_t dash = part.find('-');
    bool ok = dash == std::string::npos ? number(part, from) && (to = from, true)
                                        : number(part.substr(0, dash), from) && number(part.substr(dash + 1), to);
    if (!ok || from > to || step < 1) {
      error = "bad level range \"" + part + "\" (levels are 1-" + std::to_string(maxLevel) + ", e.g. 1-10,12 or 1-1240/5 for every fifth)";
      return std::nullopt;
    }
    for (int l = from; l <= to; l += step)
      if (seen.insert(l).second) levels.push_back(l);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return levels;
}

}  // namespace sim
