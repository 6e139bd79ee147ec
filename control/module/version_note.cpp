// The module's version record (module_version.h), from the build's VERSION_MS and
// VERSION_LS.
#include <cstdint>

namespace {

struct VersionNote {
  uint32_t name_bytes = 8;
  uint32_t desc_bytes = 8;
  uint32_t type = 1;
  char owner[8] = "Atelion";
  uint32_t ms = VERSION_MS;
  uint32_t ls = VERSION_LS;
};

[[gnu::used, gnu::section(".note.atelion.version"),
  gnu::aligned(4)]] const VersionNote kVersionNote{};

}  // namespace
