// Libraries opened at run time: the first name that opens wins, a library
// that does not open says why, a background open is the same open, and the
// libraries the game opens this way have every function its shims forward.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/curl_runtime.h"
#include "platform/mixer_runtime.h"
#include "platform/shared_library.h"

using engine::SharedLibrary;

TEST(SharedLibraryTest, TheFirstNameThatOpensIsUsed) {
  struct Case {
    std::vector<std::string> names;
    bool opens;
  } cases[] = {
      {{"libm.so.6"}, true},
      {{"libbrickvolley-none.so.1", "libm.so.6"}, true},
      {{"libbrickvolley-none.so.1"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SharedLibrary lib(c.names);
    EXPECT_EQ(lib.Load(), c.opens) << testing::PrintToString(c.names);
    EXPECT_EQ(lib.Symbol("cos") != nullptr, c.opens);
    if (!c.opens && !c.names.empty()) EXPECT_NE(lib.error().find("libbrickvolley-none.so.1"), std::string::npos) << lib.error();
    if (c.opens) EXPECT_EQ(lib.error(), "");
  }
  SharedLibrary lib({"libm.so.6"});
  EXPECT_EQ(lib.Symbol("no_such_function_here"), nullptr);
}

TEST(SharedLibraryTest, ABackgroundOpenIsTheOpenLaterCallersGet) {
  // Static, as the game's are: the detached opening thread may still be
  // leaving Load() after the callers have their answer.
  static SharedLibrary lib({"libm.so.6"});
  lib.Preload();
  std::vector<std::thread> callers;
  std::vector<void*> seen(4);
  for (int i = 0; i < 4; ++i) callers.emplace_back([&seen, i] { seen[i] = lib.Symbol("sqrt"); });
  for (auto& t : callers) t.join();
  for (void* p : seen) EXPECT_NE(p, nullptr);
  for (void* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(SharedLibraryTest, TheGamesLibrariesHaveEveryFunctionItForwards) {
  const char* curl[] = {"curl_global_init",      "curl_easy_init",           "curl_easy_cleanup",
                        "curl_easy_perform",     "curl_easy_setopt",         "curl_easy_getinfo",
                        "curl_easy_strerror",    "curl_slist_append",        "curl_slist_free_all",
                        "curl_multi_init",       "curl_multi_add_handle",    "curl_multi_remove_handle",
                        "curl_multi_perform",    "curl_multi_info_read",     "curl_multi_poll",
                        "curl_multi_cleanup",    "curl_multi_strerror"};
  ASSERT_TRUE(engine::CurlLibrary().Load()) << engine::CurlLibrary().error();
  for (const char* name : curl) EXPECT_NE(engine::CurlLibrary().Symbol(name), nullptr) << name;
  const char* mixer[] = {"Mix_OpenAudio", "Mix_CloseAudio", "Mix_AllocateChannels", "Mix_LoadWAV",
                         "Mix_FreeChunk", "Mix_PlayChannel", "Mix_HaltChannel",     "Mix_Volume",
                         "Mix_Pause",     "Mix_Resume",      "Mix_Playing"};
  ASSERT_TRUE(engine::MixerLibrary().Load()) << engine::MixerLibrary().error();
  for (const char* name : mixer) EXPECT_NE(engine::MixerLibrary().Symbol(name), nullptr) << name;
  const char* sdl[] = {"SDL_InitSubSystem", "SDL_QuitSubSystem", "SDL_GetError", "SDL_SetError", "SDL_TLSCleanup"};
  ASSERT_TRUE(engine::SdlLibrary().Load()) << engine::SdlLibrary().error();
  for (const char* name : sdl) EXPECT_NE(engine::SdlLibrary().Symbol(name), nullptr) << name;
}
