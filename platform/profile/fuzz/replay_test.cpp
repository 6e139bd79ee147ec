// The INI profile fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "platform/profile/fuzz/profile_check.h"

namespace {

TEST(ProfileFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/platform/profile/fuzz/corpus",
                              platform::profile::fuzz::check_profile_input);
}

}  // namespace
