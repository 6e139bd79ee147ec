// Detached signatures of files: what the system's signature check gives a downloaded
// program before it runs. A signature is the raw one that
//   openssl dgst -sha256 -sign KEY.pem -out FILE.sig FILE
// writes (RSA PKCS #1 v1.5 or ECDSA over SHA-256), checked against the signer's public key
// in PEM. The file is read in blocks, so an installer of any size is checked without being
// held in memory.
//
// Thread: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/result.h"

namespace platform::protect {

// Error codes (the HRESULTs of the system's trust check).
enum SignatureError : int {
  kTrustSystemError = static_cast<int>(0x80096001),  // TRUST_E_SYSTEM_ERROR: unusable key
  kTrustBadDigest = static_cast<int>(0x80096010),    // TRUST_E_BAD_DIGEST: another file or key
  kCryptFileError = static_cast<int>(0x80092003),    // CRYPT_E_FILE_ERROR: file unreadable
  kTrustNoSignature = static_cast<int>(0x800B0100),  // TRUST_E_NOSIGNATURE: no signature
};
constexpr ErrorDomain error_domain_of(SignatureError) {
  return ErrorDomain::kHresult;
}

// The longest signature taken: an RSA key of 16384 bits signs in 2048 bytes.
inline constexpr std::size_t kMaxSignatureBytes = 4096;

// Success only when `signature` is `public_key_pem`'s signature of the bytes of `file`.
// An empty or over-long signature is kTrustNoSignature; one that does not match (or is
// no signature at all) kTrustBadDigest; a key that cannot be read kTrustSystemError.
Result<void> verify_file_signature(const std::filesystem::path& file,
                                   std::span<const std::uint8_t> signature,
                                   std::string_view public_key_pem);

}  // namespace platform::protect
