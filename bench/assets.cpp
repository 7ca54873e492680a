// Time per request of the application page (lookup and full decompression) beside a plain copy
// of the same decompressed bytes. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/assets.hpp"

int main() {
  const auto assets = quarn::embedded_bundle();
  const char* path = "/quarn-fit/index.html";
  const auto first = quarn::serve_asset(assets, path);
  // Both the size and `first` come from the same path, so a path missing from the bundle shows 0
  // compressed bytes.
  const std::size_t compressed = assets.get(path) ? assets.get(path)->size() : 0;

  using clock = std::chrono::steady_clock;
  constexpr int kRuns = 300;
  std::size_t sink = 0;

  const auto t0 = clock::now();
  // Adding each body size into `sink`, which is printed at the end, keeps every request's result
  // in use.
  for (int i = 0; i < kRuns; ++i) sink += quarn::serve_asset(assets, path).body.size();
  const auto t1 = clock::now();

  std::vector<char> copy(first.body.size());
  for (int i = 0; i < kRuns; ++i) {
    std::memcpy(copy.data(), first.body.data(), first.body.size());
    // The empty asm with a memory clobber makes the compiler treat the copied bytes as read, so
    // the memcpy is not dropped from the loop.
    asm volatile("" : : "r"(copy.data()) : "memory");
    // Reading a byte that moves each run, e.g. index 7 on run 7, ties the copy's contents to
    // `sink`.
    sink += static_cast<unsigned char>(copy[i % copy.size()]);
  }
  const auto t2 = clock::now();

  // Each loop's total time is divided by kRuns, so both figures are milliseconds per single
  // request or copy.
  const double request_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / kRuns;
  const double copy_ms = std::chrono::duration<double, std::milli>(t2 - t1).count() / kRuns;
  std::printf("application page: %zu bytes, %zu compressed, %zu entries in the bundle\n",
              first.body.size(), compressed, assets.size());
  std::printf("request (lookup + decompression): %.3f ms   (target under 2 ms)\n", request_ms);
  std::printf("plain memcpy of the same bytes:   %.4f ms   ratio %.1fx\n", copy_ms,
              copy_ms > 0 ? request_ms / copy_ms : 0.0);
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
