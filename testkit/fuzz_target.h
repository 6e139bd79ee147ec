// The two ends of every fuzz target. A target is a check, `std::string check(std::string_view
// input)`, that answers what the input broke ("" when nothing did). ATELION_FUZZ_TARGET(check)
// makes it the libFuzzer entry (the clang build of scripts/fuzz), which aborts on a broken
// rule so that libFuzzer keeps the input; its corpus is replayed in
// the ordinary test build (testkit/fuzz_replay.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define ATELION_FUZZ_TARGET(check)                                                            \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {         \
    std::string problem = check(std::string_view(reinterpret_cast<const char*>(data), size)); \
    if (!problem.empty()) {                                                                   \
      std::fprintf(stderr, "fuzz check failed: %s\n", problem.c_str());                       \
      std::abort();                                                                           \
    }                                                                                         \
    return 0;                                                                                 \
  }
