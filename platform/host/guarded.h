// Runs the body of a GTK or WebKit callback so that no C++ exception leaves it: an
// exception unwinding into C code would end the process. What the body throws is written
// to standard error (never with request contents), and the callback returns `fallback`.
#pragma once

#include <cstdio>
#include <exception>
#include <type_traits>
#include <utility>

namespace platform::host {

template <class F, class R = decltype(std::declval<F>()())>
R guarded(const char* where, F&& body, R fallback = R()) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quandrel: %s failed: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "quandrel: %s failed\n", where);
  }
  return fallback;
}

template <class F>
requires std::is_void_v<decltype(std::declval<F>()())>
void guarded(const char* where, F&& body) noexcept {
  guarded(where, [&] {
    body();
    return 0;
  });
}

}  // namespace platform::host
