// libFuzzer entry for the FileClient argument decoding (scripts/fuzz builds it with clang).
#include "client/fileext/fuzz/file_arguments_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(fileext::fuzz::check_file_arguments)
