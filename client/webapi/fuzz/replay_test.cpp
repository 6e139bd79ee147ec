// The JSON helpers' fuzzer corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "client/webapi/fuzz/json_text_check.h"

namespace {

TEST(JsonTextFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/client/webapi/fuzz/corpus",
                              webapi::fuzz::check_json_reply);
}

}  // namespace
