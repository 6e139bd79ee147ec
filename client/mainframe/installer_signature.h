// The check a downloaded client installer passes before it is started: a detached
// signature, fetched from the installer's address with ".sig" added to its path, must
// be the signature of the downloaded bytes by the key built into the client. (The
// installer's own code signature is not checked: there is no such check here.)
//
// The built-in key is the PEM file the build names with ATELION_UPDATE_PUBLIC_KEY; a
// build that names none trusts no key, and the client then refuses every update.
// Thread: the UI thread (the fetch is short and bounded by the session's time-outs).
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

// The public key the client's installers are signed with (PEM); empty when the build
// names none.
std::string_view UpdatePublicKeyPem();

// The signature's address: ".sig" after the path, before a query or fragment.
std::string InstallerSignatureUrl(const std::string& strInstallerUrl);

// Success only when the signature at InstallerSignatureUrl(strInstallerUrl) is
// `publicKeyPem`'s signature of the file `strLocalPath`. A signature that cannot be
// fetched (no answer, a status other than 2xx, more than a signature's size) fails too.
platform::Result<void> CheckInstallerSignature(const std::string& strInstallerUrl,
                                               const std::string& strLocalPath,
                                               std::string_view publicKeyPem,
                                               const std::string& strAgent);
