// libFuzzer entry for the JSON helpers (scripts/fuzz builds it with clang).
#include "client/webapi/fuzz/json_text_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(webapi::fuzz::check_json_reply)
