/*
 * Derives the address of an installer's detached signature, fetches it in a session of its own and
 * has the platform check the local file against it. The steps run in order and the first failure
 * ends the check, so the file is not verified until a signature has been read in full within its
 * size limit.
 */
#include "client/mainframe/installer_signature.h"

#include <cstdint>
#include <span>

#include "platform/net/session.h"
#include "platform/protect/signature.h"

std::string InstallerSignatureUrl(const std::string& strInstallerUrl) {
  size_t end = strInstallerUrl.find_first_of("?#");
  // Whichever of "?" and "#" comes first ends the path: "setup.exe?v=2#a" gives
  // "setup.exe.sig?v=2#a", and "setup.exe" gives "setup.exe.sig".
  if (end == std::string::npos)
    return strInstallerUrl + ".sig";
  return strInstallerUrl.substr(0, end) + ".sig" + strInstallerUrl.substr(end);
}

platform::Result<void> CheckInstallerSignature(const std::string& strInstallerUrl,
                                               const std::string& strLocalPath,
                                               std::string_view publicKeyPem,
                                               const std::string& strAgent) {
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.agent = strAgent;
  platform::net::Session session(options);
  const std::string url = InstallerSignatureUrl(strInstallerUrl);
  ATELION_ASSIGN_OR_RETURN(platform::net::Response response, session.open_url(url));
  if (response.status() < 200 || response.status() > 299)
    return platform::Error{platform::protect::kTrustNoSignature,
                           url + " answered " + std::to_string(response.status())};
  ATELION_ASSIGN_OR_RETURN(std::string signature,
                           response.read_all(platform::protect::kMaxSignatureBytes));
  // The span borrows the bytes of `signature`, which must stay alive and unchanged until the
  // verifier returns.
  return platform::protect::verify_file_signature(
      strLocalPath,
      std::span(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size()),
      publicKeyPem);
}
