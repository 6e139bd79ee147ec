// cad_roundtrip IN OUT: reads a drawing and saves it again (for checks by hand and scripts).
#include <cstdio>

#include "platform/cad/db/database.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cad_roundtrip IN.dxf OUT.dxf\n");
    return 2;
  }
  platform::cad::Database db;
  platform::Result<void> read = db.read_dxf_file(argv[1]);
  if (!read.ok()) {
    std::fprintf(stderr, "status %d: %s\n", read.error().code, read.error().message.c_str());
    return 1;
  }
  platform::Result<void> saved = db.save_as(argv[2]);
  if (!saved.ok()) {
    std::fprintf(stderr, "status %d: %s\n", saved.error().code, saved.error().message.c_str());
    return 1;
  }
  return 0;
}
