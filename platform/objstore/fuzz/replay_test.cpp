// The object-storage reply fuzzer's corpus, replayed in every build.
#include "testkit/fuzz_replay.h"

#include "platform/objstore/fuzz/xml_reply_check.h"

namespace {

TEST(XmlReplyFuzzReplayTest, CorpusInputsStayMended) {
  testkit::ExpectCorpusPasses(ATELION_SOURCE_DIR "/platform/objstore/fuzz/corpus",
                              platform::objstore::fuzz::check_xml_reply);
}

}  // namespace
