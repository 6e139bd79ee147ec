// libFuzzer entry for the object-storage XML replies (scripts/fuzz builds it with clang).
#include "platform/objstore/fuzz/xml_reply_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::objstore::fuzz::check_xml_reply)
