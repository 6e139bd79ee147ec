// A writer that stops itself between write and rename, for the test that kills it there:
//   interrupted_writer profile <ini>      [Settings] Colour=<new> through the profile
//   interrupted_writer registry           HKCU\Software\Atelion\Rewrite Colour=<new>
//   interrupted_writer drawing <dxf>      the drawing read, $LTSCALE changed, saved
// The commit hook raises SIGSTOP once the new bytes are written (and synced) under their
// temporary name; the parent finds it stopped there and kills it. Exit 1 with a message
// when the write fails, 0 when it went through (the parent let it go on).
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/cad/base/tag.h"
#include "platform/cad/db/database.h"
#include "platform/fs/pending_file.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"

namespace {

void stop_before_rename(const std::filesystem::path&, const std::filesystem::path&) {
  ::raise(SIGSTOP);
}

platform::Result<void> write(std::string_view kind, int argc, char** argv) {
  if (kind == "profile" && argc == 3)
    return platform::profile::write_string(argv[2], "Settings", "Colour", "新的");
  if (kind == "registry" && argc == 2) {
    auto key = platform::registry::create_key(platform::registry::Hive::kCurrentUser,
                                              "Software\\Atelion\\Rewrite");
    if (!key.ok())
      return key.error();
    return key.value().set_string("Colour", "new");
  }
  if (kind == "drawing" && argc == 3) {
    platform::cad::Database db;
    if (auto read = db.read_dxf_file(argv[2]); !read.ok())
      return read;
    db.set_header_variable("$LTSCALE", {platform::cad::dxf::real_tag(40, 4.0)});
    return db.save_as(argv[2]);
  }
  return platform::Error{platform::ErrorDomain::kErrno, EINVAL,
                         "usage: interrupted_writer profile <ini> | registry | drawing <dxf>"};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  platform::fs::set_commit_hook_for_testing(stop_before_rename);
  platform::Result<void> written = write(argv[1], argc, argv);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
