// The directory CSV fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "cadplugin/tools/dwg_dir/fuzz/dwg_dir_csv_check.h"

namespace {

TEST(DirectoryCsvFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/fuzz/corpus",
                              dwg_dir_fuzz::CheckDirectoryCsv);
}

}  // namespace
