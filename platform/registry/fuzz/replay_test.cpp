// The registry hive fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "platform/registry/fuzz/hive_check.h"

namespace {

TEST(HiveFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/platform/registry/fuzz/corpus",
                              platform::registry::fuzz::check_hive_input);
}

}  // namespace
