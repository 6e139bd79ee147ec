// The browser fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "platform/web/fuzz/pipe_messages_check.h"

namespace {

TEST(PipeMessagesFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/platform/web/fuzz/corpus",
                              platform::web::fuzz::check_pipe_messages);
}

}  // namespace
