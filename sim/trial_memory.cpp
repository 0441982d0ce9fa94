#include "sim/trial_memory.h"

// The kernel interfaces below are Linux's (6.7 and later for the scan).
#if defined(__linux__) && !defined(__EMSCRIPTEN__)

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/rseq.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstdint>
#include <cstring>
#include <algorithm>

// The pagemap scan and asynchronous write protection came with Linux 6.7;
// older kernel headers lack them (the kernel's ABI, so they are fixed).
#ifndef PAGEMAP_SCAN
struct page_region {
  uint64_t start;
  uint64_t end;
  uint64_t categories;
};
struct pm_scan_arg {
  uint64_t size;
  uint64_t flags;
  uint64_t start;
  uint64_t end;
  uint64_t walk_end;
  uint64_t vec;
  uint64_t vec_len;
  uint64_t max_pages;
  uint64_t category_inverted;
  uint64_t category_mask;
  uint64_t category_anyof_mask;
  uint64_t return_mask;
};
#define PAGEMAP_SCAN _IOWR('f', 16, struct pm_scan_arg)
#define PAGE_IS_WRITTEN (1 << 1)
#define PAGE_IS_PRESENT (1 << 3)
#define PAGE_IS_SWAPPED (1 << 4)
#define PM_SCAN_WP_MATCHING (1 << 0)
#define PM_SCAN_CHECK_WPASYNC (1 << 1)
#endif
#ifndef UFFD_FEATURE_WP_UNPOPULATED
#define UFFD_FEATURE_WP_UNPOPULATED (1 << 13)
#endif
#ifndef UFFD_FEATURE_WP_ASYNC
#define UFFD_FEATURE_WP_ASYNC (1 << 15)
#endif

namespace sim::trial_memory {

namespace {

constexpr size_t kPage = 4096;
constexpr int kMaxRegions = 2048;
constexpr int kVec = 4096;
constexpr size_t kMapsBuffer = size_t{1} << 20;
// Tracked arena pages past its top at Mark, for what a trial allocates.
constexpr size_t kArenaSlack = size_t{8} << 20;

struct Region {
  uintptr_t start, end;
  size_t backup;  // offset of its copy in the backup
  bool file;      // mapped from a file (its pages not yet written read from it)
};

struct Digest {
  uintptr_t start, end;
  uint64_t hash;
};

// All of the module's state that changes after Mark, kept in its own
// mapping, outside the memory Rewind puts back.
struct Control {
  int uffd = -1, pagemap = -1;
  int regions = 0;
  Region region[kMaxRegions];
  Region fresh[kMaxRegions];  // as the maps show them now (Keep)
  char* backup = nullptr;
  size_t backupSize = 0;
  uintptr_t arenaTracked = 0;  // tracked arena pages end here
  size_t pagesRewound = 0;
  int digests = 0;
  Digest digest[kMaxRegions];  // at Mark
  Digest current[kMaxRegions];  // at Check
  char why[256];
  page_region vec[kVec];
  char maps[kMapsBuffer];
};

// Set before Mark and never changed after it (Rewind puts them back as they were).
char* g_arenaBase = nullptr;
size_t g_arenaSize = 0;
char* const* g_arenaTop = nullptr;
Control* g_control = nullptr;
bool g_check = false;
uintptr_t g_stackFrom = 0;

uintptr_t RoundUp(uintptr_t v) { return (v + kPage - 1) & ~(kPage - 1); }

// Reads a /proc file into `buffer`; its length, or -1.
long ReadFile(const char* path, char* buffer, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t got = 0;
  while (got + 1 < size) {
    ssize_t n = read(fd, buffer + got, size - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  buffer[got] = 0;
  return got + 1 < size ? static_cast<long>(got) : -1;
}

uintptr_t Hex(const char*& p) {
  uintptr_t v = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') v = v * 16 + static_cast<uintptr_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<uintptr_t>(c - 'a' + 10);
    else return v;
  }
}

// One line of /proc/self/maps.
struct Mapping {
  uintptr_t start = 0, end = 0;
  bool writablePrivate = false;
  bool file = false;
  bool stack = false;
  bool special = false;  // [vvar], [vsyscall] and the like
};

// Calls `each(mapping)` for every line of the maps text in c.maps.
template <class F>
void ForEachMapping(const char* text, F each) {
  const char* p = text;
  while (*p) {
    Mapping m;
    m.start = Hex(p);
    if (*p == '-') ++p;
    m.end = Hex(p);
    while (*p == ' ') ++p;
    const char perms[4] = {p[0], p[1], p[2], p[3]};
    m.writablePrivate = perms[0] == 'r' && perms[1] == 'w' && perms[3] == 'p';
    // past the permissions, the offset and the device to the inode
    for (int field = 0; field < 3 && *p && *p != '\n'; ++field) {
      while (*p && *p != ' ' && *p != '\n') ++p;
      while (*p == ' ') ++p;
    }
    const char* inode = p;
    while (*p && *p != ' ' && *p != '\n') ++p;
    m.file = !(p - inode == 1 && inode[0] == '0');
    while (*p == ' ') ++p;
    const char* name = p;
    while (*p && *p != '\n') ++p;
    if (*name == '[') {  // [heap], [stack], [anon:...], and the kernel's own pages
      m.stack = std::strncmp(name, "[stack]", 7) == 0;
      m.special = std::strncmp(name, "[vvar", 5) == 0 || std::strncmp(name, "[vdso]", 6) == 0 ||
                  std::strncmp(name, "[vsyscall]", 10) == 0;
      m.file = false;
    }
    if (*p == '\n') ++p;
    each(m);
  }
}

bool Own(uintptr_t start, uintptr_t end) {
  const uintptr_t c = reinterpret_cast<uintptr_t>(g_control);
  const uintptr_t b = reinterpret_cast<uintptr_t>(g_control->backup);
  return (start < c + sizeof(Control) && end > c) || (b && start < b + g_control->backupSize && end > b);
}

// The arena counts only up to `limit` (its unused address space is not memory).
bool ClipArena(uintptr_t& start, uintptr_t& end, uintptr_t limit) {
  const uintptr_t arena = reinterpret_cast<uintptr_t>(g_arenaBase);
  if (start < arena + g_arenaSize && end > arena && end > limit) end = limit;
  return start < end;
}

long Scan(uintptr_t start, uintptr_t end, uint64_t flags, uint64_t mask, uint64_t anyof, uintptr_t& walkEnd) {
  Control& c = *g_control;
  pm_scan_arg arg{};
  arg.size = sizeof arg;
  arg.flags = flags;
  arg.start = start;
  arg.end = end;
  arg.vec = reinterpret_cast<uintptr_t>(c.vec);
  arg.vec_len = kVec;
  arg.category_mask = mask;
  arg.category_anyof_mask = anyof;
  arg.return_mask = mask | anyof;
  long n = ioctl(c.pagemap, PAGEMAP_SCAN, &arg);
  walkEnd = arg.walk_end;
  return n;
}

// The thread's restartable-sequence area, which the kernel itself writes
// (the CPU the thread runs on) whenever it moves the thread: left as the
// kernel has it, neither put back nor compared.
struct KernelOwned {
  uintptr_t start = 0, end = 0;
};
KernelOwned RseqArea() {
  if (__rseq_size == 0) return {};
  const uintptr_t start = reinterpret_cast<uintptr_t>(__builtin_thread_pointer()) + static_cast<uintptr_t>(__rseq_offset);
  return {start, start + (__rseq_size < 32 ? 32 : __rseq_size)};
}

uint64_t Hash(uintptr_t start, uintptr_t end) {
  const KernelOwned skip = RseqArea();
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const uint64_t* w = reinterpret_cast<const uint64_t*>(start); w < reinterpret_cast<const uint64_t*>(end); ++w) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(w);
    if (at >= skip.start && at < skip.end) continue;
    h = (h ^ *w) * 0x100000001B3ull + (h >> 29);
  }
  return h;
}

void Say(const char* what, uintptr_t start, uintptr_t end) {
  std::snprintf(g_control->why, sizeof g_control->why, "%s %lx-%lx", what, static_cast<unsigned long>(start),
                static_cast<unsigned long>(end));
}

// The digests of every private writable mapping (the stack above
// g_stackFrom only); false when there are too many.
bool Digests(Digest* out, int& count) {
  Control& c = *g_control;
  if (ReadFile("/proc/self/maps", c.maps, sizeof c.maps) < 0) return false;
  count = 0;
  bool ok = true;
  ForEachMapping(c.maps, [&](const Mapping& m) {
    if (!m.writablePrivate || m.special || Own(m.start, m.end)) return;
    uintptr_t start = m.start, end = m.end;
    if (m.stack) {
      if (g_stackFrom < start || g_stackFrom >= end) return;
      start = g_stackFrom & ~uintptr_t{7};
    }
    if (!ClipArena(start, end, c.arenaTracked)) return;
    if (count == kMaxRegions) {
      ok = false;
      return;
    }
    out[count++] = {start, end, Hash(start, end)};
  });
  return ok;
}

}  // namespace

void UseArena(char* base, size_t size, char* const* top) {
  g_arenaBase = base;
  g_arenaSize = size;
  g_arenaTop = top;
}

bool Available() { return g_arenaBase != nullptr && !BV_SANITIZER_ALLOCATOR; }

void EnableCheck(const void* stackFrom) {
  g_check = true;
  g_stackFrom = reinterpret_cast<uintptr_t>(stackFrom);
}

size_t PagesRewound() { return g_control ? g_control->pagesRewound : 0; }
size_t BytesMarked() { return g_control ? g_control->backupSize : 0; }

namespace {

bool Fail(std::string& why, const std::string& what) {
  why = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

// The arena is tracked up to a limit past its top, kept while the top stays
// well below it, so a growing arena does not change the tracked set often.
uintptr_t ArenaLimit(uintptr_t previous) {
  const uintptr_t top = RoundUp(reinterpret_cast<uintptr_t>(*g_arenaTop));
  if (previous && top + kArenaSlack / 2 <= previous) return previous;
  return top + kArenaSlack;
}

// The tracked regions as the maps in c.maps show them, adjacent mappings
// joined (so how the kernel splits or merges them does not matter).
bool ListRegions(const Control& c, uintptr_t arenaLimit, Region* out, int& count, size_t& bytes) {
  count = 0;
  bytes = 0;
  bool ok = true;
  ForEachMapping(c.maps, [&](const Mapping& m) {
    uintptr_t start = m.start, end = m.end;
    if (!m.writablePrivate || m.stack || m.special || Own(m.start, m.end) || !ClipArena(start, end, arenaLimit)) return;
    if (count && out[count - 1].end == start) {
      out[count - 1].end = end;
      out[count - 1].file |= m.file;
    } else if (count == kMaxRegions) {
      ok = false;
      return;
    } else {
      out[count++] = {start, end, 0, m.file};
    }
  });
  for (int i = 0; i < count; ++i) {
    out[i].backup = bytes;
    bytes += out[i].end - out[i].start;
  }
  return ok;
}

bool OpenTracking(Control& c, std::string& why) {
  c.pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (c.pagemap < 0) return Fail(why, "cannot open /proc/self/pagemap");
  c.uffd = static_cast<int>(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
  if (c.uffd < 0) return Fail(why, "no userfaultfd");
  uffdio_api api{};
  api.api = UFFD_API;
  api.features = UFFD_FEATURE_WP_ASYNC | UFFD_FEATURE_WP_UNPOPULATED;
  if (ioctl(c.uffd, UFFDIO_API, &api) != 0) return Fail(why, "the kernel has no asynchronous write protection");
  return true;
}

// Every region registered with this process's userfaultfd and write-protected.
bool Protect(Control& c, std::string& why) {
  for (int i = 0; i < c.regions; ++i) {
    const Region& r = c.region[i];
    uffdio_register reg{};
    reg.range = {r.start, r.end - r.start};
    reg.mode = UFFDIO_REGISTER_MODE_WP;
    if (ioctl(c.uffd, UFFDIO_REGISTER, &reg) != 0) {
      Say("cannot track the writes to", r.start, r.end);
      return Fail(why, c.why);
    }
    uffdio_writeprotect wp{};
    wp.range = {r.start, r.end - r.start};
    wp.mode = UFFDIO_WRITEPROTECT_MODE_WP;
    if (ioctl(c.uffd, UFFDIO_WRITEPROTECT, &wp) != 0) {
      Say("cannot write-protect", r.start, r.end);
      return Fail(why, c.why);
    }
  }
  return true;
}

// The copy from scratch: whole for file mappings; of anonymous ones only
// the pages in memory (the rest read as zero, as the backup's untouched
// pages do). Then the tracking.
bool Build(Control& c, std::string& why) {
  if (ReadFile("/proc/self/maps", c.maps, sizeof c.maps) < 0) return Fail(why, "cannot read /proc/self/maps");
  c.arenaTracked = ArenaLimit(0);
  if (!ListRegions(c, c.arenaTracked, c.region, c.regions, c.backupSize)) {
    errno = 0;
    return Fail(why, "too many mappings");
  }
  void* backup = mmap(nullptr, c.backupSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (backup == MAP_FAILED) return Fail(why, "no memory for the snapshot");
  madvise(backup, c.backupSize, MADV_DONTDUMP);
  c.backup = static_cast<char*>(backup);
  for (int i = 0; i < c.regions; ++i) {
    const Region& r = c.region[i];
    char* to = c.backup + r.backup;
    if (r.file) {
      std::memcpy(to, reinterpret_cast<const void*>(r.start), r.end - r.start);
      continue;
    }
    for (uintptr_t at = r.start; at < r.end;) {
      uintptr_t walkEnd = r.end;
      long n = Scan(at, r.end, 0, 0, PAGE_IS_PRESENT | PAGE_IS_SWAPPED, walkEnd);
      if (n < 0) return Fail(why, "the pagemap scan failed");
      for (long k = 0; k < n; ++k)
        std::memcpy(to + (c.vec[k].start - r.start), reinterpret_cast<const void*>(c.vec[k].start),
                    c.vec[k].end - c.vec[k].start);
      if (walkEnd <= at) break;
      at = walkEnd;
    }
  }
  return Protect(c, why);
}

// Stops tracking and drops the copy (before a new Build).
void Drop(Control& c) {
  for (int i = 0; i < c.regions; ++i) {
    uffdio_range range{c.region[i].start, c.region[i].end - c.region[i].start};
    ioctl(c.uffd, UFFDIO_UNREGISTER, &range);
  }
  if (c.backup) munmap(c.backup, c.backupSize);
  c.backup = nullptr;
  c.backupSize = 0;
  c.regions = 0;
}

// Calls `each(start, end)` for every run of pages of [r.start, r.end)
// written since they were last protected; false if the scan failed.
template <class F>
bool EachWritten(Control& c, const Region& r, F each) {
  for (uintptr_t at = r.start; at < r.end;) {
    uintptr_t walkEnd = r.end;
    long n = Scan(at, r.end, 0, PAGE_IS_WRITTEN, 0, walkEnd);
    if (n < 0) return false;
    for (long k = 0; k < n; ++k) each(static_cast<uintptr_t>(c.vec[k].start), static_cast<uintptr_t>(c.vec[k].end));
    if (walkEnd <= at) break;
    at = walkEnd;
  }
  return true;
}

// Protects again the written pages of [first, last).
bool Reprotect(uintptr_t first, uintptr_t last) {
  for (uintptr_t at = first; at < last;) {
    uintptr_t walkEnd = last;
    if (Scan(at, last, PM_SCAN_WP_MATCHING | PM_SCAN_CHECK_WPASYNC, PAGE_IS_WRITTEN, 0, walkEnd) < 0) return false;
    if (walkEnd <= at) break;
    at = walkEnd;
  }
  return true;
}

bool OneThread(Control& c, std::string& why) {
  if (ReadFile("/proc/self/status", c.maps, sizeof c.maps) < 0) return Fail(why, "cannot read /proc/self/status");
  const char* threads = std::strstr(c.maps, "\nThreads:");
  if (threads && std::strtol(threads + 9, nullptr, 10) == 1) return true;
  errno = 0;
  return Fail(why, "the process has more than one thread");
}

}  // namespace

bool Keep(std::string& why) {
  errno = 0;
  if (!Available()) {
    why = "the program's allocator does not keep its heap in one arena";
    return false;
  }
  if (!g_control) {
    void* block = mmap(nullptr, sizeof(Control), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return Fail(why, "no memory for the snapshot's bookkeeping");
    // Its own mappings keep flags of their own (not dumped), so the kernel
    // never merges another mapping into them, which would hide it.
    madvise(block, sizeof(Control), MADV_DONTDUMP);
    g_control = new (block) Control;
    return OpenTracking(*g_control, why) && Build(*g_control, why);
  }
  Control& c = *g_control;
  if (c.uffd < 0) return Fail(why, "the tracking could not be set up before");
  // The same mappings as before: the pages written since go into the copy.
  if (ReadFile("/proc/self/maps", c.maps, sizeof c.maps) < 0) return Fail(why, "cannot read /proc/self/maps");
  int count = 0;
  size_t bytes = 0;
  const bool listed = ListRegions(c, ArenaLimit(c.arenaTracked), c.fresh, count, bytes);
  bool same = listed && count == c.regions && bytes == c.backupSize;
  for (int i = 0; same && i < count; ++i)
    same = c.fresh[i].start == c.region[i].start && c.fresh[i].end == c.region[i].end;
  if (!same) {
    Drop(c);
    return Build(c, why);
  }
  for (int i = 0; i < c.regions; ++i) {
    const Region& r = c.region[i];
    uintptr_t first = 0, last = 0;
    const bool scanned = EachWritten(c, r, [&](uintptr_t start, uintptr_t end) {
      std::memcpy(c.backup + r.backup + (start - r.start), reinterpret_cast<const void*>(start), end - start);
      if (!first) first = start;
      last = end;
    });
    if (!scanned || !Reprotect(first, last)) return Fail(why, "the pagemap scan failed");
  }
  return true;
}

bool Adopt(std::string& why) {
  errno = 0;
  if (!g_control || !g_control->backup) {
    why = "nothing was kept before the fork";
    return false;
  }
  Control& c = *g_control;
  if (!OneThread(c, why)) return false;
  // The parent's descriptors track the parent's memory.
  close(c.uffd);
  close(c.pagemap);
  c.uffd = c.pagemap = -1;
  if (!OpenTracking(c, why)) return false;
  // The copy is the parent's memory at Keep; what changed since (the fork
  // itself writes a few pages: locks, the thread's id) goes into this
  // process's copy of it. Outside the arena every page in memory is
  // compared; in the arena only those no longer shared with the parent.
  const uintptr_t arena = reinterpret_cast<uintptr_t>(g_arenaBase);
  for (int i = 0; i < c.regions; ++i) {
    const Region& r = c.region[i];
    const bool inArena = r.start < arena + g_arenaSize && r.end > arena;
    uint64_t entries[512];
    for (uintptr_t at = r.start; at < r.end; at += sizeof entries / sizeof entries[0] * kPage) {
      const size_t pages = std::min<size_t>(sizeof entries / sizeof entries[0], (r.end - at) / kPage);
      const ssize_t got = pread(c.pagemap, entries, pages * sizeof entries[0], static_cast<off_t>(at / kPage * 8));
      if (got != static_cast<ssize_t>(pages * sizeof entries[0])) return Fail(why, "cannot read /proc/self/pagemap");
      for (size_t k = 0; k < pages; ++k) {
        const bool present = entries[k] >> 63 & 1, exclusive = entries[k] >> 56 & 1;
        if (!present || (inArena && !exclusive)) continue;
        const uintptr_t page = at + k * kPage;
        char* kept = c.backup + r.backup + (page - r.start);
        if (std::memcmp(kept, reinterpret_cast<const void*>(page), kPage) != 0)
          std::memcpy(kept, reinterpret_cast<const void*>(page), kPage);
      }
    }
  }
  if (!Protect(c, why)) return false;
  if (g_check && !Digests(c.digest, c.digests)) {
    errno = 0;
    return Fail(why, "too many mappings to check");
  }
  return true;
}

bool Mark(std::string& why) {
  if (g_control) {
    why = "the memory was already marked";
    return false;
  }
  if (!Keep(why)) return false;
  if (!OneThread(*g_control, why)) return false;
  if (g_check && !Digests(g_control->digest, g_control->digests)) {
    why = "too many mappings to check";
    return false;
  }
  return true;
}

bool Rewind(const char*& why) {
  Control& c = *g_control;
  const uintptr_t top = reinterpret_cast<uintptr_t>(*g_arenaTop);  // before it is put back
  const KernelOwned rseq = RseqArea();
  unsigned char kernelOwned[64];
  const size_t rseqSize = rseq.end - rseq.start <= sizeof kernelOwned ? rseq.end - rseq.start : 0;
  if (rseqSize) std::memcpy(kernelOwned, reinterpret_cast<const void*>(rseq.start), rseqSize);
  // A page a trial wrote stays writable: it reads as written at every later
  // rewind and is copied back each time. The trials of a turn write mostly
  // the same pages, so this costs a little copying and saves a fault per
  // page and trial.
  for (int i = 0; i < c.regions; ++i) {
    const Region& r = c.region[i];
    const bool scanned = EachWritten(c, r, [&](uintptr_t start, uintptr_t end) {
      std::memcpy(reinterpret_cast<void*>(start), c.backup + r.backup + (start - r.start), end - start);
      c.pagesRewound += (end - start) / kPage;
    });
    if (!scanned) {
      why = "the pagemap scan failed";
      return false;
    }
  }
  if (rseqSize) std::memcpy(reinterpret_cast<void*>(rseq.start), kernelOwned, rseqSize);
  // Arena pages past the tracked ones, used by this trial only: zero again.
  if (top > c.arenaTracked && madvise(reinterpret_cast<void*>(c.arenaTracked), RoundUp(top) - c.arenaTracked,
                                      MADV_DONTNEED) != 0) {
    why = "the arena's new pages could not be dropped";
    return false;
  }
  return true;
}

bool Check(const char*& why) {
  Control& c = *g_control;
  if (!g_check || !c.digests) {
    why = "the check was not enabled before Mark";
    return false;
  }
  Digest* now = c.current;
  int count = 0;
  if (!Digests(now, count)) {
    why = "too many mappings to check";
    return false;
  }
  for (int i = 0; i < count || i < c.digests; ++i) {
    if (i >= count || i >= c.digests || now[i].start != c.digest[i].start || now[i].end != c.digest[i].end) {
      const Digest& d = i < count ? now[i] : c.digest[i];
      Say("the mappings changed at", d.start, d.end);
      why = c.why;
      return false;
    }
    if (now[i].hash != c.digest[i].hash) {
      Say("memory not put back in", now[i].start, now[i].end);
      why = c.why;
      return false;
    }
  }
  return true;
}

}  // namespace sim::trial_memory

#else

// Elsewhere (the browser build, other systems) there is no such tracking:
// the bot forks every trial.
namespace sim::trial_memory {

void UseArena(char*, size_t, char* const*) {}
bool Available() { return false; }
void EnableCheck(const void*) {}
bool Mark(std::string& why) {
  why = "no write tracking on this system";
  return false;
}
bool Keep(std::string& why) { return Mark(why); }
bool Adopt(std::string& why) { return Mark(why); }
bool Rewind(const char*& why) {
  why = "no write tracking on this system";
  return false;
}
bool Check(const char*& why) { return Rewind(why); }
size_t PagesRewound() { return 0; }
size_t BytesMarked() { return 0; }

}  // namespace sim::trial_memory

#endif
