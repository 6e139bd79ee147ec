// libFuzzer entry for the browser's readers of the DevTools pipe, the bridge's calls and the
// pages' notices (scripts/fuzz builds it with clang).
#include "platform/web/fuzz/pipe_messages_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::web::fuzz::check_pipe_messages)
