// The object archive fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "platform/archive/fuzz/archive_reader_check.h"

namespace {

TEST(ArchiveReaderFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/platform/archive/fuzz/corpus",
                              platform::archive::fuzz::check_archive_input);
}

}  // namespace
