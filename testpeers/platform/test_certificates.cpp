/*
 * Builds a small certificate chain by running the openssl command once per step: two self-signed
 * authorities, a server key with its signing request, then the server certificate signed by the
 * first authority. Each step reads files the earlier ones wrote, so the order matters, and the
 * first failure ends the run with its error. Files already written then stay in the folder.
 */
#include "testpeers/platform/test_certificates.h"

#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/child_process.h"

namespace testpeers::test_platform {
namespace {

// Days the certificates are valid; they live only as long as one test.
constexpr const char* kValidityDays = "2";

// Runs one openssl command to its end. args must not be empty, because args[0], the subcommand,
// names the failed step in the error.
platform::Result<void> run_openssl(const std::string& openssl, std::vector<std::string> args) {
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kPipe;
  options.pipe_output = true;
  options.end = testkit::ChildEnd::kCloseInput;
  options.end_with_starter = true;
  auto child = testkit::ChildProcess::Start(openssl, args, options);
  if (!child.ok())
    return child.error();
  int status = child.value().Stop();
  // The exit code means something only after a normal exit, so WIFEXITED is tested first; death by
  // a signal also counts as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return platform::Error{platform::ErrorDomain::kErrno, ECHILD, "openssl " + args[0] + " failed"};
  return platform::Success{};
}

platform::Result<void> make_authority(const std::string& openssl, const std::filesystem::path& key,
                                      const std::filesystem::path& cert, const std::string& name) {
  // -x509 makes the certificate self-signed, and -nodes leaves the key unencrypted so that openssl
  // asks for no passphrase.
  return run_openssl(
      openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", key.string(), "-out", cert.string(), "-days", kValidityDays,
                "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
}

}  // namespace

platform::Result<TestCertificates> make_test_certificates(const std::filesystem::path& folder) {
  auto openssl = testkit::FindSystemProgram("openssl");
  if (!openssl.ok())
    return openssl.error();
  // The initialisers follow the field order of TestCertificates. These are only names so far; the
  // steps below create the files.
  TestCertificates out{folder / "ca.pem", folder / "server.pem", folder / "server.key",
                       folder / "other-ca.pem"};
  auto ca_key = folder / "ca.key";
  if (auto made = make_authority(openssl.value(), ca_key, out.ca_file, "Atelion Test CA");
      !made.ok())
    return made.error();
  if (auto made = make_authority(openssl.value(), folder / "other-ca.key", out.untrusted_ca,
                                 "Atelion Other CA");
      !made.ok())
    return made.error();
  auto request = folder / "server.csr";
  if (auto made = run_openssl(
          openssl.value(),
          {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
           out.key_file.string(), "-out", request.string(), "-subj", "/CN=127.0.0.1"});
      !made.ok())
    return made.error();
  auto extensions = folder / "server.ext";
  {
    // The stream's scope closes the file before openssl reads it.
    std::ofstream ext(extensions);
    // Clients match the host against subjectAltName, and an address needs an IP entry there; the
    // CN alone is not enough for many of them.
    ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
           "basicConstraints=CA:FALSE\n"
           "extendedKeyUsage=serverAuth\n";
    if (!ext)
      return platform::Error{platform::ErrorDomain::kErrno, EIO,
                             "cannot write " + extensions.string()};
  }
  // The extensions come from the file because the request holds none. -CAcreateserial makes the
  // authority's serial number file if there is none yet.
  if (auto made =
          run_openssl(openssl.value(),
                      {"x509", "-req", "-in", request.string(), "-CA", out.ca_file.string(),
                       "-CAkey", ca_key.string(), "-CAcreateserial", "-out", out.cert_file.string(),
                       "-days", kValidityDays, "-extfile", extensions.string()});
      !made.ok())
    return made.error();
  return out;
}

}  // namespace testpeers::test_platform
