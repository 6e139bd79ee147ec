// libFuzzer entry for the DXF reader (built by the ATELION_CAD_FUZZER build).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/cad/dxf/fuzz/dxf_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem = platform::cad::fuzz::check_dxf_input(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
