// The command record fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "common/handoff/fuzz/command_record_check.h"

namespace {

TEST(CommandRecordFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/common/handoff/fuzz/corpus",
                              handoff::fuzz::check_command_record);
}

}  // namespace
