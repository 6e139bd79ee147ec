// libFuzzer entry for the FTP listing parser (scripts/fuzz builds it with clang).
#include "client/transfer/fuzz/dir_list_parser_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(nsFTP::fuzz::check_listing_input)
