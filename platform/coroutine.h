#pragma once
// <coroutine>, wherever the standard library keeps it. Some C++ libraries
// still ship the C++20 coroutine types only as std::experimental (the one
// bundled with the WebAssembly toolchain among them); there they are brought
// into std so the engine's routines compile unchanged.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
