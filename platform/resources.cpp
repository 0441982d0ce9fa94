#include "platform/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "platform/log.h"
#include "platform/paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensions[] = {"", ".txt", ".json", ".bytes"};

struct ResourceState {
  std::mutex mutex;
  fs::path root;  // empty: environment and build defaults
  std::vector<fs::path> extraRoots;
  std::map<std::string, std::string> overrides;
  // Files found missing from a shipped root (one of the build's own asset
  // folders, not a folder named by the environment or a caller): those do
  // not change while the game runs, and the pools ask for the same absent
  // templates for every object they make.
  std::unordered_set<std::string> shippedMisses;
  // Paths found under none of their names while every root searched was a
  // shipped one (then the roots are always the same two folders).
  std::unordered_set<std::string> pathsShippedWithout;
};

ResourceState& State() {
  static ResourceState* state = new ResourceState();  // never destroyed: usable during exit
  return *state;
}

// The path as it can be shown in a log line (NUL bytes made visible).
std::string Printable(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\0') out += "\\0";
    else out += c;
  }
  return out;
}

// Rejects what could name a file outside the root. Only ".." as a whole part
// climbs; "a..b" is an ordinary name.
bool IsSafe(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool CheckPath(const std::string& path) {
  if (IsSafe(path)) return true;
  Log::Error("Resources: refused unsafe resource path \"" + Printable(path) + "\"");
  return false;
}

struct Root {
  std::string dir;
  bool shipped = false;  // the build's folder or the one beside the executable
};

// A root from the environment, else the build's folder when it exists
// (null when the build names none), else a folder beside the executable.
// Which of the last two it is, is looked up once.
Root RootFrom(const char* envName, const char* buildDir, const char* besideExecutable) {
  if (const char* env = std::getenv(envName); env != nullptr && env[0] != '\0') return {env, false};
  static std::mutex once;
  static std::map<std::string, fs::path> chosen;  // by the environment variable's name
  std::lock_guard<std::mutex> lock(once);
  auto it = chosen.find(envName);
  if (it == chosen.end()) {
    std::error_code ec;
    fs::path dir = buildDir != nullptr && fs::is_directory(buildDir, ec) ? fs::path(buildDir)
                                                                         : ExecutableDir() / besideExecutable;
    it = chosen.emplace(envName, std::move(dir)).first;
  }
  return {it->second.native(), true};
}

#ifdef BV_DEFAULT_ASSETS_DIR
constexpr const char* kBuildAssets = BV_DEFAULT_ASSETS_DIR;
#else
constexpr const char* kBuildAssets = nullptr;
#endif
#ifdef BV_GENERATED_ASSETS_DIR
constexpr const char* kBuildGenerated = BV_GENERATED_ASSETS_DIR;
#else
constexpr const char* kBuildGenerated = nullptr;
#endif

Root DefaultRoot() { return RootFrom("BRICKVOLLEY_ASSETS", kBuildAssets, "assets"); }
Root GeneratedRoot() { return RootFrom("BRICKVOLLEY_GENERATED_ASSETS", kBuildGenerated, "generated-assets"); }

// Caller holds the mutex.
std::vector<Root> SearchRootsOf(const ResourceState& s) {
  std::vector<Root> roots;
  roots.push_back(s.root.empty() ? DefaultRoot() : Root{s.root.native(), false});
  for (const fs::path& extra : s.extraRoots) roots.push_back({extra.native(), false});
  roots.push_back(GeneratedRoot());
  return roots;
}

std::vector<fs::path> SearchRoots(const ResourceState& s) {
  std::vector<fs::path> dirs;
  for (Root& r : SearchRootsOf(s)) dirs.emplace_back(std::move(r.dir));
  return dirs;
}

enum class Found { Missing, Text, Unreadable };

// `dir / name` as std::filesystem joins a relative name, as a plain string:
// a run looks up hundreds of names, and building path objects for each was
// most of what a lookup cost.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out += dir;
  out += '/';
  out += name;
  return out;
}

bool IsRegularFile(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole file into `out`; false when it cannot be opened or read.
bool ReadWhole(const std::string& file, std::string& out) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  out.clear();
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buffer[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

// Looks the path up in the overrides, then on disk. Caller holds the mutex.
Found Find(ResourceState& s, const std::string& path, std::string* text) {
  if (!s.overrides.empty()) {
    for (const char* ext : kExtensions) {
      auto it = s.overrides.find(path + ext);
      if (it != s.overrides.end()) {
        if (text != nullptr) *text = it->second;
        return Found::Text;
      }
    }
  }
  const std::vector<Root> roots = SearchRootsOf(s);
  const bool onlyShipped = std::all_of(roots.begin(), roots.end(), [](const Root& r) { return r.shipped; });
  if (onlyShipped && s.pathsShippedWithout.count(path)) return Found::Missing;
  for (const Root& root : roots) {
    for (const char* ext : kExtensions) {
      const std::string file = Join(root.dir, path + ext);
      if (root.shipped && s.shippedMisses.count(file)) continue;
      if (!IsRegularFile(file)) {
        if (root.shipped) s.shippedMisses.insert(file);
        continue;
      }
      if (text == nullptr) return Found::Text;
      if (!ReadWhole(file, *text)) {
        Log::Error("Resources: cannot read " + file);
        return Found::Unreadable;
      }
      return Found::Text;
    }
  }
  if (onlyShipped) s.pathsShippedWithout.insert(path);
  return Found::Missing;
}

}  // namespace

std::optional<std::string> Resources::LoadText(const std::string& path) {
  if (!CheckPath(path)) return std::nullopt;
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string text;
  if (Find(s, path, &text) != Found::Text) return std::nullopt;
  return text;
}

bool Resources::Exists(const std::string& path) {
  if (!CheckPath(path)) return false;
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Find(s, path, nullptr) == Found::Text;
}

void Resources::SetRoot(const fs::path& dir) {
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.root = dir;
}

fs::path Resources::Root() {
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.root.empty() ? fs::path(DefaultRoot().dir) : s.root;
}

void Resources::AddRoot(const fs::path& dir) {
  if (dir.empty()) return;
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const fs::path& extra : s.extraRoots)
    if (extra == dir) return;
  s.extraRoots.push_back(dir);
}

void Resources::RemoveRoot(const fs::path& dir) {
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase(s.extraRoots, dir);
}

std::vector<fs::path> Resources::Roots() {
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return SearchRoots(s);
}

std::optional<fs::path> Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
  if (!CheckPath(path)) return std::nullopt;
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const fs::path& root : SearchRoots(s)) {
    for (const std::string& ext : extensions) {
      fs::path file = root / (path + ext);
      std::error_code ec;
      if (fs::is_regular_file(file, ec)) return file;
    }
  }
  return std::nullopt;
}

bool Resources::Override(const std::string& path, const std::string& text) {
  if (!CheckPath(path)) return false;
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.overrides[path] = text;
  return true;
}

void Resources::ClearOverrides() {
  ResourceState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.overrides.clear();
}

}  // namespace engine
