// Replays a fuzz target's corpus in the ordinary test build, so that every input that once
// found a fault stays mended (see testkit/fuzz_target.h for the check a target is).
// Thread: the test's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "testkit/file_bytes.h"

namespace testkit {

// Runs `check` over every file of `corpus` (a folder of the source tree); a test fails for
// each input that breaks a rule, naming the file.
template <class Check>
void ExpectCorpusPasses(const std::filesystem::path& corpus, Check check) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    EXPECT_EQ(check(std::string_view(ReadFileBytes(entry.path()))), "") << entry.path();
    ++count;
  }
  EXPECT_GT(count, 0) << "no inputs in " << corpus;
}

}  // namespace testkit
