// libFuzzer entry for the registry hive reader (scripts/fuzz builds it with clang).
#include "platform/registry/fuzz/hive_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::registry::fuzz::check_hive_input)
