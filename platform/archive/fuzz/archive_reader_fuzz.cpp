// libFuzzer entry for the object archive reader (scripts/fuzz builds it with clang).
#include "platform/archive/fuzz/archive_reader_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::archive::fuzz::check_archive_input)
