// libFuzzer entry for the cloud file records of an archive (scripts/fuzz builds it with clang).
#include "client/transfer/fuzz/oss_file_info_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(nsFTP::fuzz::check_oss_file_info_input)
