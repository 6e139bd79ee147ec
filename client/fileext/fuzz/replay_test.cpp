// The FileClient argument decoding's fuzzer corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "client/fileext/fuzz/file_arguments_check.h"

namespace {

TEST(FileArgumentsFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/client/fileext/fuzz/corpus",
                              fileext::fuzz::check_file_arguments);
}

}  // namespace
