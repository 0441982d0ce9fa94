// brickvolley-levelgen as a command: exit codes, progress and reports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

struct CommandRun {
  // Stays -1 if the command can't be started or is ended by a signal, which matches none of the
  // exit codes expected below.
  int status = -1;
  std::string output;  // stdout and stderr
};

CommandRun Levelgen(const std::string& args) {
  CommandRun run;
  // The shell splits this string, so paths inside the arguments must go through Quoted. The
  // redirection puts error messages into the same pipe as normal output.
  const std::string command = std::string("'") + BV_LEVELGEN_BIN + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  // The pipe is read to its end first, so a long report can't block the command while this waits
  // for it to exit. The result is a wait status, to be decoded before it is compared.
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(LevelgenCommand, HelpAndBadArgumentsAnswerWithoutWriting) {
  CommandRun help = Levelgen("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--seed N"), std::string::npos) << help.output;

  bvtest::TempDir dir;
  // The 20-digit seed is above the 64-bit maximum of about 1.8e19. A usable output folder follows
  // each bad option, so the missing map folder at the end shows that nothing was written.
  for (const char* bad : {"--seed 12x", "--seed -3", "--seed 99999999999999999999", "--out", "--frobnicate",
                          "--star-scores /nonexistent/star-scores.txt"}) {
    CommandRun run = Levelgen(std::string(bad) + " --out " + Quoted(dir.path()));
    EXPECT_EQ(run.status, 2) << bad << "\n" << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "map"));
}

TEST(LevelgenCommand, WritesWithProgressThenChecksAndFailsOnABrokenFile) {
  bvtest::TempDir dir;
  CommandRun run = Levelgen("--seed 7 --out " + Quoted(dir.path()) + " --check " + Quoted(dir.path()));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("levelgen: wrote 100/1240 maps"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("levelgen: 1240 levels loaded, 0 problem(s)"), std::string::npos) << run.output;

  std::ofstream(dir / "map/mapdata5.txt", std::ios::trunc) << "no layers here";
  // Without an output option the design isn't written again, so the spoiled map stays and 1240 - 1
  // = 1239 levels load.
  CommandRun check = Levelgen("--check " + Quoted(dir.path()));
  EXPECT_EQ(check.status, 1) << check.output;
  EXPECT_NE(check.output.find("problem: level 5: Level 5 not loaded: map \"map/mapdata5\" malformed"),
            std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("1239 levels loaded, 1 problem(s)"), std::string::npos) << check.output;
}

}  // namespace
