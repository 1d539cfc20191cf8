#pragma once
/// @file The standard coroutine types, wherever the standard library keeps them:
/// libc++ 14 (the browser build's) has them only as the experimental header, under
/// std::experimental, which clang 14 accepts for C++20 coroutines as well.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#include <experimental/coroutine>
#pragma clang diagnostic pop

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
