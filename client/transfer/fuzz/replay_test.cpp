// The corpora of the transfer engine's fuzz targets, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "client/transfer/fuzz/dir_list_parser_check.h"
#include "client/transfer/fuzz/oss_file_info_check.h"
#include "client/transfer/fuzz/reply_line_check.h"

namespace {

TEST(TransferFuzzReplayTest, ReplyCorpusStaysMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/client/transfer/fuzz/reply_corpus",
                              nsFTP::fuzz::check_reply_input);
}

TEST(TransferFuzzReplayTest, OssFileInfoCorpusStaysMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/client/transfer/fuzz/oss_file_info_corpus",
                              nsFTP::fuzz::check_oss_file_info_input);
}

// The captured listings are the listing fuzzer's seeds.
TEST(TransferFuzzReplayTest, ListingCorpusStaysMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/client/transfer/testdata/listings",
                              nsFTP::fuzz::check_listing_input);
}

}  // namespace
