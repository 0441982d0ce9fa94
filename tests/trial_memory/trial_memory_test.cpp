// Taking trials back in place (sim/trial_memory.h) with the bot's arena
// allocator (tools/bot/arena_malloc.cpp). Built without the sanitizers,
// which would bring their own allocator. Mark works once per process, so
// each case runs in a forked copy and reports back what went wrong.
#include "sim/trial_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace snap = sim::trial_memory;

namespace {

// The program's static data, written by the trials: .data and .bss.
int g_data[64] = {1, 2, 3};
int g_bss[4096];

// Runs `body` in a forked copy; its result ("" when all went well).
std::string InCopy(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string r = body();
    if (r.empty()) r = "ok";
    (void)!write(fds[1], r.data(), r.size());
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got.empty()) return "the copy died (status " + std::to_string(status) + ")";
  return got == "ok" ? "" : got;
}

// The state a trial may disturb, as the test sees it: heap objects of
// several sizes and shapes, and static data.
struct World {
  std::map<int, std::string> names;
  std::vector<double> values;
  std::unique_ptr<char[]> big;
  std::string Describe() const {
    std::string d;
    for (auto& [k, v] : names) d += std::to_string(k) + "=" + v + ";";
    for (double v : values) d += std::to_string(v) + ",";
    d += std::string(big.get(), 16) + "|" + std::to_string(g_data[0]) + "," + std::to_string(g_data[63]) + "," +
         std::to_string(g_bss[0]) + "," + std::to_string(g_bss[4095]);
    return d;
  }
};

World* MakeWorld() {
  auto* w = new World;
  for (int i = 0; i < 200; ++i) w->names[i] = "name number " + std::to_string(i);
  w->values.assign(5000, 1.5);
  w->big.reset(new char[1 << 20]);
  std::memset(w->big.get(), 'a', 1 << 20);
  return w;
}

// What a trial does to the world, one way per case.
struct Disturbance {
  const char* name;
  std::function<void(World&)> apply;
};

const Disturbance kDisturbances[] = {
    {"changes a heap value", [](World& w) { w.values[4999] = -7; }},
    {"adds and removes map entries",
     [](World& w) {
       w.names.erase(10);
       for (int i = 1000; i < 1100; ++i) w.names[i] = std::string(100, 'x');
     }},
    {"grows a vector (moves it)", [](World& w) { w.values.resize(100000, 2.5); }},
    {"frees a big block and takes another",
     [](World& w) {
       w.big.reset(new char[3 << 20]);
       std::memset(w.big.get(), 'b', 3 << 20);
     }},
    {"allocates past the tracked room", [](World& w) {
       char* huge = new char[200 << 20];
       std::memset(huge, 'c', 200 << 20);
       w.big.reset(huge);
     }},
    {"writes static data", [](World&) {
       g_data[0] = 99;
       g_data[63] = 98;
       g_bss[0] = 97;
       g_bss[4095] = 96;
     }},
    {"changes everything at once", [](World& w) {
       w.values.clear();
       w.values.shrink_to_fit();
       w.names.clear();
       g_bss[100] = 5;
       w.big.reset();
       w.big.reset(new char[16]{'z'});
     }},
};

}  // namespace

TEST(TrialMemoryTest, TheAllocatorServesTheArena) {
  ASSERT_TRUE(snap::Available());
}

// After each trial and rewind the world reads as before, every writable
// mapping has the digest it had at Mark, and the next trial runs on the
// same allocator state (the same addresses as the first).
TEST(TrialMemoryTest, EveryTrialIsPutBack) {
  for (const Disturbance& d : kDisturbances) {
    SCOPED_TRACE(d.name);
    std::string problem = InCopy([&]() -> std::string {
      World* world = MakeWorld();
      const std::string before = world->Describe();
      snap::EnableCheck(__builtin_frame_address(0));
      std::string why;
      if (!snap::Mark(why)) return "Mark: " + why;
      void* firstAddress = nullptr;
      const char* failed = nullptr;
      for (int round = 0; round < 3; ++round) {
        void* probe = std::malloc(48);
        if (round == 0) firstAddress = probe;
        const bool sameAddress = probe == firstAddress;
        d.apply(*world);
        std::free(probe);
        if (!snap::Rewind(failed)) return std::string("Rewind: ") + failed;
        // Check first: what follows takes heap memory, which the next
        // rewind gives back.
        const bool checked = snap::Check(failed);
        if (!checked) return "round " + std::to_string(round) + ": " + failed;
        if (!sameAddress) return "round " + std::to_string(round) + " allocates elsewhere";
        if (world->Describe() != before) return "round " + std::to_string(round) + " left the world changed";
        if (!snap::Rewind(failed)) return std::string("Rewind: ") + failed;
      }
      return "";
    });
    EXPECT_EQ(problem, "");
  }
}

// A trial that changes what Rewind does not put back is caught by Check:
// the stack of its caller, a mapping made outside the allocator.
TEST(TrialMemoryTest, WhatRewindMissesIsCaught) {
  struct Case {
    const char* name;
    const char* expected;  // the start of Check's reason
  };
  const Case cases[] = {{"the caller's stack", "memory not put back"}, {"a new mapping", "the mappings changed"},
                        {"a mapping of its own", "memory not put back"}};
  for (int k = 0; k < 3; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    volatile int callerFrame[16] = {};  // above the copy's frames
    std::string problem = InCopy([&]() -> std::string {
      snap::EnableCheck(__builtin_frame_address(0));
      // Made before Mark, so Mark records it; written after the rewind, so
      // nothing puts it back.
      char* own = static_cast<char*>(mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
      std::string why;
      if (!snap::Mark(why)) return "Mark: " + why;
      if (k == 0) callerFrame[3] = 7;
      if (k == 1) (void)mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      const char* failed = nullptr;
      if (!snap::Rewind(failed)) return std::string("Rewind: ") + failed;
      if (k == 2) own[100] = 1;
      if (snap::Check(failed)) return "Check saw nothing";
      return std::string(failed).rfind(c.expected, 0) == 0 ? "" : std::string("Check said: ") + failed;
    });
    EXPECT_EQ(problem, "");
  }
}

TEST(TrialMemoryTest, MarkRefusesAProcessWithOtherThreads) {
  std::string problem = InCopy([]() -> std::string {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    std::thread waiter([&] {
      char c;
      (void)!read(fds[0], &c, 1);
    });
    std::string why;
    const bool marked = snap::Mark(why);
    (void)!write(fds[1], "x", 1);
    waiter.join();
    if (marked) return "Mark accepted a second thread";
    return why.find("thread") != std::string::npos ? "" : "Mark said: " + why;
  });
  EXPECT_EQ(problem, "");
}

// The parent keeps its memory before each fork (from scratch, then only
// what it wrote since, then from scratch again once its mappings changed);
// each copy adopts it and its rewinds come back to the parent's state at
// that fork, not an earlier one, though the parent has another thread.
TEST(TrialMemoryTest, ACopyRewindsToTheParentsStateAtItsFork) {
  std::string problem = InCopy([]() -> std::string {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    std::thread idle([&] {
      char c;
      (void)!read(fds[0], &c, 1);
    });
    World* world = MakeWorld();
    std::string result;
    for (int generation = 0; generation < 4 && result.empty(); ++generation) {
      // The parent moves on between forks; the third time with a new mapping.
      world->values[0] = generation;
      g_bss[7] = generation;
      for (int i = 0; i < 50 * generation; ++i) world->names[5000 + i] = "later";
      if (generation == 2) (void)mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      const std::string expected = world->Describe();
      std::string why;
      fflush(nullptr);
      if (!snap::Keep(why)) {
        result = "Keep: " + why;
        break;
      }
      result = InCopy([&]() -> std::string {
        snap::EnableCheck(__builtin_frame_address(0));
        std::string adoptWhy;
        if (!snap::Adopt(adoptWhy)) return "Adopt: " + adoptWhy;
        const char* failed = nullptr;
        for (const Disturbance& d : kDisturbances) {
          d.apply(*world);
          if (!snap::Rewind(failed)) return std::string("Rewind: ") + failed;
          if (!snap::Check(failed)) return std::string(d.name) + ": " + failed;
          if (world->Describe() != expected) return std::string(d.name) + ": not the parent's state at the fork";
          if (!snap::Rewind(failed)) return std::string("Rewind: ") + failed;
        }
        return "";
      });
      if (!result.empty()) result = "generation " + std::to_string(generation) + ": " + result;
    }
    (void)!write(fds[1], "x", 1);
    idle.join();
    return result;
  });
  EXPECT_EQ(problem, "");
}
