// libFuzzer entry for the DXF reader (scripts/fuzz builds it with clang).
#include "platform/cad/dxf/fuzz/dxf_reader_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(platform::cad::fuzz::check_dxf_input)
