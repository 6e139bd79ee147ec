// libFuzzer entry for the command record reader (scripts/fuzz builds it with clang).
#include "common/handoff/fuzz/command_record_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(handoff::fuzz::check_command_record)
