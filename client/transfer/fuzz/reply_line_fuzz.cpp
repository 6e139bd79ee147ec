// libFuzzer entry for the FTP reply-line reader and the PASV reply parser (scripts/fuzz builds
// it with clang).
#include "client/transfer/fuzz/reply_line_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(nsFTP::fuzz::check_reply_input)
