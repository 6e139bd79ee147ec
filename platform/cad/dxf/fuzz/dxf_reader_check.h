// The property the DXF reader fuzzer checks: any bytes give a drawing or an error (with a
// status and a message), never a crash; a drawing that reads writes text that reads again to
// the same text. Returns what was violated, empty when nothing was.
#pragma once

#include <string>
#include <string_view>

#include "platform/cad/db/database.h"

namespace platform::cad::fuzz {

inline std::string check_dxf_input(std::string_view content) {
  Database db;
  Result<void> read = db.read_dxf_text(content);
  if (!read.ok()) {
    if (read.error().code == 0 || read.error().message.empty())
      return "an error without status";
    return {};
  }
  std::string written = db.to_dxf_text();
  Database again;
  Result<void> reread = again.read_dxf_text(written);
  if (!reread.ok())
    return "the written drawing does not read again: " + reread.error().message;
  if (again.to_dxf_text() != written)
    return "the written drawing reads to other text";
  return {};
}

}  // namespace platform::cad::fuzz
