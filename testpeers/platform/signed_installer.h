// Installers on the test platform, with the detached signatures a client checks before it
// starts one. The test key pair lives in keys/: its private half signs here, and a test
// gives the client's main frame its public half (no build trusts it by itself).
// Thread: any.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"
#include "testpeers/platform/platform_server.h"

namespace testpeers::test_platform {

std::filesystem::path test_update_private_key();
std::filesystem::path test_update_public_key();

// The signature of `bytes` with the test key, as `openssl dgst -sha256 -sign` writes it.
std::string sign_with_test_update_key(const std::string& bytes);

// Serves `bytes` for GET `path` and, unless it is nothing, `signature` for `path` + ".sig"
// (a request for a signature that is not served answers 404).
platform::Result<void> serve_installer(PlatformServer& server, const std::string& path,
                                       const std::string& bytes,
                                       const std::optional<std::string>& signature);

}  // namespace testpeers::test_platform
