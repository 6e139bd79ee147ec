/*
 * Signs installer bytes with a key read from the keys folder beside the server script, and scripts
 * a PlatformServer to offer an installer with or without its signature. Tests can pass
 * sign_with_test_update_key's result to serve_installer, or other text as a bad signature.
 */
#include "testpeers/platform/signed_installer.h"

#include <stdexcept>

#include "platform/fs/whole_file.h"
#include "platform/protect/test_signing.h"

namespace testpeers::test_platform {

std::filesystem::path test_update_private_key() {
  return server_script().parent_path() / "keys" / "update_test_key.pem";
}

std::filesystem::path test_update_public_key() {
  return server_script().parent_path() / "keys" / "update_test_key.pub.pem";
}

std::string sign_with_test_update_key(const std::string& bytes) {
  // Read anew on each call; an unreadable key throws, since the plain string result has no room
  // for an error.
  platform::Result<std::string> key = platform::fs::read_whole_file(test_update_private_key());
  if (!key.ok())
    throw std::runtime_error(key.error().message);
  return platform::protect::testing::sign_for_test(bytes, key.value());
}

platform::Result<void> serve_installer(PlatformServer& server, const std::string& path,
                                       const std::string& bytes,
                                       const std::optional<std::string>& signature) {
  Reply installer;
  installer.body = bytes;
  installer.headers = {{"Content-Type", "application/octet-stream"}};
  ATELION_RETURN_IF_ERROR(server.set_reply("GET", path, installer));
  Reply sig;
  if (signature) {
    sig.body = *signature;
  } else {
    sig.status = 404;
    sig.body = "no signature";
  }
  // If this fails, the installer reply set above stays in place.
  return server.set_reply("GET", path + ".sig", sig);
}

}  // namespace testpeers::test_platform
