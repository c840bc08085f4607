// C++20 coroutines on both toolchains. The browser's libc++ only ships
// <experimental/coroutine> and warns that it is deprecated; the game never
// names either header, only pd::coro.
#pragma once

#if defined(__has_include) && __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace pd::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace pd::coro
#else
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#pragma clang diagnostic ignored "-W#warnings"
#endif
#include <experimental/coroutine>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
namespace pd::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace pd::coro
#endif
