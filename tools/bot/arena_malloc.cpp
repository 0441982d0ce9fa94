// The bot's allocator: every allocation of the process (the game's, the
// C++ library's, the C library's) comes from one reserved arena with a bump
// pointer and size-class free lists, and the allocator's whole state lives
// in this program's static data. So a trial shot can be taken back by
// putting the arena's written pages and the writable data of the loaded
// objects back as they were (sim/trial_memory.h): nothing the allocator
// knows lives anywhere else, and it never maps or unmaps memory after its
// start. Not built under the sanitizers, which bring their own allocator;
// the bot then forks a copy per trial instead.
#include "sim/trial_memory.h"

#if !BV_SANITIZER_ALLOCATOR

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {

// 64 GiB of address space, taken as it is used; at a fixed place when it is
// free, so the addresses of a run do not move with the loader's layout.
constexpr size_t kReserve = size_t{64} << 30;
constexpr uintptr_t kHint = uintptr_t{0x100000000000};
constexpr size_t kHeader = 16;     // before each block: its class (or, aligned, the offset back)
constexpr uint64_t kAligned = 1;   // low bit of the header word: an aligned block's offset
constexpr int kClasses = 192;

struct State {
  char* base;
  char* top;
  char* end;
  void* free[kClasses];  // singly linked through each free block's first word
};
State g_state;  // zero before any constructor runs
std::atomic<int> g_lock{0};

void Lock() {
  while (g_lock.exchange(1, std::memory_order_acquire)) sched_yield();
}
void Unlock() { g_lock.store(0, std::memory_order_release); }

// 16-byte steps up to 512 bytes, then four classes per power of two.
int ClassOf(size_t n) {
  if (n <= 512) return n == 0 ? 1 : static_cast<int>((n + 15) >> 4);
  const int p = 63 - __builtin_clzll(n - 1);  // 2^p < n <= 2^(p+1)
  const size_t step = size_t{1} << (p - 2);
  const size_t k = (n - (size_t{1} << p) + step - 1) / step;  // 1..4
  return 32 + (p - 9) * 4 + static_cast<int>(k);
}

size_t SizeOf(int cls) {
  if (cls <= 32) return static_cast<size_t>(cls) << 4;
  const int p = (cls - 33) / 4 + 9;
  const int k = (cls - 33) % 4 + 1;
  return (size_t{1} << p) + static_cast<size_t>(k) * (size_t{1} << (p - 2));
}

bool Init() {
  if (g_state.base) return true;
  void* p = mmap(reinterpret_cast<void*>(kHint), kReserve, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED) p = mmap(nullptr, kReserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  g_state.base = g_state.top = static_cast<char*>(p);
  g_state.end = g_state.base + kReserve;
  sim::trial_memory::UseArena(g_state.base, kReserve, &g_state.top);
  return true;
}

void* Allocate(size_t n) {
  if (n > kReserve) {
    errno = ENOMEM;
    return nullptr;
  }
  const int cls = ClassOf(n);
  if (cls >= kClasses) {
    errno = ENOMEM;
    return nullptr;
  }
  Lock();
  void* out = nullptr;
  if (!Init()) {
    Unlock();
    errno = ENOMEM;
    return nullptr;
  }
  if (void* head = g_state.free[cls]) {
    g_state.free[cls] = *static_cast<void**>(head);
    out = head;
  } else {
    const size_t whole = SizeOf(cls) + kHeader;
    if (static_cast<size_t>(g_state.end - g_state.top) >= whole) {
      char* block = g_state.top;
      g_state.top += whole;
      out = block + kHeader;
    }
  }
  Unlock();
  if (!out) {
    errno = ENOMEM;
    return nullptr;
  }
  static_cast<uint64_t*>(out)[-1] = static_cast<uint64_t>(cls) << 1;
  return out;
}

// The block a pointer handed out belongs to (an aligned pointer leads back).
void* BlockOf(void* p) {
  const uint64_t word = static_cast<uint64_t*>(p)[-1];
  return word & kAligned ? static_cast<char*>(p) - (word >> 1) : p;
}

int ClassOfBlock(void* block) { return static_cast<int>(static_cast<uint64_t*>(block)[-1] >> 1); }

void Release(void* p) {
  if (!p) return;
  void* block = BlockOf(p);
  const int cls = ClassOfBlock(block);
  Lock();
  *static_cast<void**>(block) = g_state.free[cls];
  g_state.free[cls] = block;
  Unlock();
}

size_t Usable(void* p) {
  void* block = BlockOf(p);
  return SizeOf(ClassOfBlock(block)) - static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(block));
}

void* AllocateAligned(size_t align, size_t n) {
  if (align <= kHeader) return Allocate(n);
  if (n > kReserve || align > kReserve) {
    errno = ENOMEM;
    return nullptr;
  }
  char* block = static_cast<char*>(Allocate(n + align + kHeader));
  if (!block) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) + kHeader;
  char* aligned = reinterpret_cast<char*>((start + align - 1) & ~(uintptr_t{align} - 1));
  reinterpret_cast<uint64_t*>(aligned)[-1] = (static_cast<uint64_t>(aligned - block) << 1) | kAligned;
  return aligned;
}

bool PowerOfTwo(size_t v) { return v && !(v & (v - 1)); }

// A fork taken while another thread holds the lock would leave the copy's
// allocator locked for good.
__attribute__((constructor)) void GuardForks() {
  pthread_atfork([] { Lock(); }, [] { Unlock(); }, [] { Unlock(); });
}

}  // namespace

extern "C" {

void* malloc(size_t n) { return Allocate(n); }

void free(void* p) { Release(p); }

void* calloc(size_t count, size_t size) {
  size_t n = 0;
  if (__builtin_mul_overflow(count, size, &n)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = Allocate(n);
  if (p) memset(p, 0, n);
  return p;
}

void* realloc(void* p, size_t n) {
  if (!p) return Allocate(n);
  if (n == 0) {
    Release(p);
    return nullptr;
  }
  const size_t have = Usable(p);
  if (n <= have) return p;
  void* q = Allocate(n);
  if (!q) return nullptr;
  memcpy(q, p, have);
  Release(p);
  return q;
}

void* reallocarray(void* p, size_t count, size_t size) {
  size_t n = 0;
  if (__builtin_mul_overflow(count, size, &n)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, n);
}

int posix_memalign(void** out, size_t align, size_t n) {
  if (!PowerOfTwo(align) || align % sizeof(void*)) return EINVAL;
  void* p = AllocateAligned(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* aligned_alloc(size_t align, size_t n) {
  if (!PowerOfTwo(align)) {
    errno = EINVAL;
    return nullptr;
  }
  return AllocateAligned(align, n);
}

void* memalign(size_t align, size_t n) { return aligned_alloc(align, n); }

void* valloc(size_t n) { return AllocateAligned(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }

void* pvalloc(size_t n) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return AllocateAligned(page, (n + page - 1) & ~(page - 1));
}

size_t malloc_usable_size(void* p) { return p ? Usable(p) : 0; }

}  // extern "C"

#endif
