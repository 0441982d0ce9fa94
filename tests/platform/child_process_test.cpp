// Helper programs: started from an argument vector (no shell reads it), their
// start failures reported, and never left running after the game.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/log.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::ChildProcess;

// A file that can't be opened gives an empty string, not an exception, so a missing output file
// shows up as a failed comparison in the test.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether `pid` still exists (a zombie counts as gone). Waits at most 10 s of
// real time for it to go: the process being checked is another one.
bool GoneWithin10s(pid_t pid) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The program name stands in parentheses and may itself hold a ')', so the last one is
    // searched for; the state letter follows two characters later. In "123 (sleep) Z 1" the ')' is
    // at index 10 and the 'Z' at 12. An empty text means that the process has no stat file any
    // more.
    const size_t paren = text.rfind(')');
    if (text.empty() || (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z')) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ChildProcess, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween) {
  bvtest::TempDir dir;
  const auto out = dir / "out.txt";
  const auto marker = dir / "marker";
  ChildProcess child;
  std::string error;
  // A shell would run the touch, end the command at ';' and expand '*'.
  ASSERT_TRUE(child.Start({"/bin/echo", "$(touch " + marker.string() + ")", "a;b", "*"}, out.string(), error))
      << error;
  // Waits at most 500 × 10 ms = 5 s for echo to end, so that its output is complete before it is
  // read.
  for (int i = 0; i < 500 && child.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(child.Running());
  // echo puts one space between its arguments and a newline after the last.
  EXPECT_EQ(Read(out), "$(touch " + marker.string() + ") a;b *\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ChildProcess, AProgramThatCannotStartIsReportedWhereItFails) {
  std::vector<std::string> logged;
  const int listener = engine::Log::AddListener([&](engine::LogLevel level, const std::string& text) {
    if (level == engine::LogLevel::Error) logged.push_back(text);
  });
  bvtest::TempDir dir;
  const auto garbage = dir / "not-a-program";
  std::ofstream(garbage) << "\x01\x02 not a program\n";
  // With the execute bit set, the file fails only at exec, which gives another error than a path
  // that is no executable file.
  std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
  struct Case {
    std::vector<std::string> argv;
    std::string output;
    const char* error;
  } cases[] = {
      {{}, "", "no program to start"},
      {{"/no/such/program"}, "", "is not an executable file"},
      {{garbage.string()}, "", "exec: Exec format error"},
      {{"/bin/true"}, (dir / "missing" / "out.txt").string(), "cannot open"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, because the check below expects exactly one error line per failed
    // start.
    logged.clear();
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start(c.argv, c.output, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    ASSERT_EQ(logged.size(), 1u) << error;
    EXPECT_NE(logged[0].find(error), std::string::npos) << logged[0];
    EXPECT_FALSE(child.Running());
  }
  engine::Log::RemoveListener(listener);
}

TEST(ChildProcess, StopEndsTheChildAndDestructionToo) {
  pid_t pid = 0;
  {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"/bin/sleep", "60"}, "", error)) << error;
    EXPECT_TRUE(child.Running());
    // sleep would run for 60 s, so a child that is gone now was ended by Stop. The same object
    // must then be able to start another one.
    child.Stop();
    EXPECT_FALSE(child.Running());
    ASSERT_TRUE(child.Start({"/bin/sleep", "60"}, "", error)) << error;
    // Copied out because the object is gone after this block, while the check needs the number of
    // the process it had running.
    pid = child.pid();
  }
  EXPECT_TRUE(GoneWithin10s(pid));
}

// A game process that starts a helper and then ends in each way a game ends:
// the helper goes with it.
TEST(ChildProcess, TheHelperDoesNotOutliveTheGame) {
  enum class End { Exit, Terminate, Interrupt, Kill };
  for (End end : {End::Exit, End::Terminate, End::Interrupt, End::Kill}) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      close(report[0]);
      static ChildProcess helper;  // a static: a normal exit does not run its destructor first
      std::string error;
      // The exit codes tell the failures apart: 3 for no helper, 4 for a pid not reported, 5 for a
      // signal that did not end the process.
      if (!helper.Start({"/bin/sleep", "60"}, "", error)) _exit(3);
      const pid_t pid = helper.pid();
      if (write(report[1], &pid, sizeof pid) != sizeof pid) _exit(4);
      close(report[1]);
      switch (end) {
        case End::Exit: std::exit(0);
        case End::Terminate: raise(SIGTERM); break;
        case End::Interrupt: raise(SIGINT); break;
        // SIGKILL can't be caught, so here no code in the game process gets a chance to end the
        // helper.
        case End::Kill: raise(SIGKILL); break;
      }
      _exit(5);
    }
    // While the parent holds a write end, the read below could not see end of file if the game
    // ended without reporting.
    close(report[1]);
    pid_t helper = 0;
    ASSERT_EQ(read(report[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    close(report[0]);
    int status = 0;
    // Only the game is a child of this process and can be waited for; the helper is a grandchild,
    // so it is looked up by pid.
    waitpid(game, &status, 0);
    if (end == End::Exit) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (end == End::Terminate) EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    if (end == End::Interrupt) EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(GoneWithin10s(helper)) << "end " << static_cast<int>(end);
  }
}

}  // namespace
