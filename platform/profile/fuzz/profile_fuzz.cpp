// libFuzzer entry for the INI profile reader and writer (scripts/fuzz builds it with clang).
#include "platform/profile/fuzz/profile_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::profile::fuzz::check_profile_input)
