// A throw-away certificate authority and a server certificate for 127.0.0.1 and
// localhost, made with the openssl command for tests of HTTPS on loopback.
// Thread: any.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace test_platform {

struct TestCertificates {
  std::filesystem::path ca_file;       // the authority's certificate (PEM): trust this
  std::filesystem::path cert_file;     // the server's certificate (PEM), signed by the authority
  std::filesystem::path key_file;      // the server's private key (PEM)
  std::filesystem::path untrusted_ca;  // a second authority that signed nothing here
};

// Writes the files into `folder` (which must exist).
platform::Result<TestCertificates> make_test_certificates(const std::filesystem::path& folder);

}  // namespace test_platform
