#pragma once
// Taking a trial back in place: the state of the process as it is now is
// recorded (Mark), a trial runs, and every byte it wrote is put back
// (Rewind), so the next trial starts from exactly the same state.
//
// The game's state is coroutine frames, closures and raw pointers all over
// the heap, so it is recorded as memory, not as objects: every private
// writable mapping of the process (the loaded objects' data and bss, and
// the heap) except the stack and this module's own buffers. The heap must be
// an arena that never maps or unmaps memory after its start, with all its
// bookkeeping in static data: the program's allocator says so through
// UseArena (tools/bot/arena_malloc.cpp); without one (the sanitizer builds,
// other programs) Available() is false. The written pages are found with
// the kernel's asynchronous userfaultfd write protection and the pagemap
// scan, so a rewind copies back only the pages the trial wrote.
//
// What memory does not hold is not put back: other threads (Mark refuses a
// process with more than one), open files, the kernel's clocks. The caller
// runs a trial that leaves none of those changed (a shot of the game opens
// sound files and closes them again), and Check() compares every writable
// mapping with its state at Mark, so a trial that changed anything outside
// what Rewind puts back is caught.
#include <cstddef>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
#define BV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BV_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef BV_SANITIZER_ALLOCATOR
#define BV_SANITIZER_ALLOCATOR 0
#endif

namespace sim::trial_memory {

// From the program's allocator, at its start: its arena spans
// [base, base + size) and is used up to *top (growing only).
void UseArena(char* base, size_t size, char* const* top);

// The program's allocator serves every allocation from an arena.
bool Available();

// Records the process's writable memory as it is now and starts tracking
// writes; false (and why) when the process or the kernel does not allow
// it. Called once in a single-threaded process; Rewind then always comes
// back to this state.
bool Mark(std::string& why);

// The same split in two, for a parent that forks the copy taking the
// trials: Keep in the parent records its memory (from scratch the first
// time, then only the pages written since the previous Keep, or from
// scratch again when its mappings changed) and goes on tracking its writes;
// Adopt in a copy forked right after Keep (nothing in between but the fork)
// takes that record as its own, with the pages the fork changed, and starts
// tracking the copy's writes, so Rewind in the copy comes back to its state
// at the fork. The parent may have other threads as long as they write
// nothing between Keep and the fork; the copy has one.
bool Keep(std::string& why);
bool Adopt(std::string& why);

// Puts back every page written since Mark (a page once written is copied
// back at every rewind after, which is cheaper than protecting it again). Takes no
// memory from the heap. False, with a reason, when the kernel refused.
bool Rewind(const char*& why);

// Compares every private writable mapping (the stack above `stackTop` only)
// with its state at Mark; true when all are the same, else false with the
// mapping that differs. Slow (it reads all memory): a debugging check.
// Mark records the digests only when `check` was set before it.
void EnableCheck(const void* stackTop);
bool Check(const char*& why);

// Pages put back so far (all Rewinds) and bytes recorded at Mark.
size_t PagesRewound();
size_t BytesMarked();

}  // namespace sim::trial_memory
