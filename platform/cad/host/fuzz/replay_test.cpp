// The CAD host input fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "platform/cad/host/fuzz/typed_input_check.h"

namespace {

TEST(TypedInputFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/platform/cad/host/fuzz/corpus",
                              platform::cad::fuzz::check_typed_input);
}

}  // namespace
