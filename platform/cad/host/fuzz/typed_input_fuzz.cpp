// libFuzzer entry for the CAD host's script and command-line reader (scripts/fuzz builds it
// with clang).
#include "platform/cad/host/fuzz/typed_input_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::cad::fuzz::check_typed_input)
