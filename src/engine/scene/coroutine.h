// The coroutine support types for routines, wherever the standard library
// keeps them: in <coroutine> (g++, newer libc++) or, in the libc++ that
// emscripten bundles for the web build, in <experimental/coroutine>, which
// clang accepts for C++20 coroutines as well.
//
//   clamber::coro::coroutine_handle<P>, suspend_always, suspend_never
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace clamber::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace clamber::coro
#else
#include <experimental/coroutine>
namespace clamber::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace clamber::coro
#endif
