/*
 * Checks a detached signature over a file's bytes with OpenSSL's streaming verify calls. The
 * signature's length, the PEM key and the digest set-up are settled first, so the file is opened
 * only once those hold. Its bytes then pass through one digest context, and a single final call
 * gives the verdict. Owning pointers free the OpenSSL objects on the early returns as well.
 */
#include "platform/protect/signature.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fd_io.h"
#include "platform/fs/regular_file.h"
#include "platform/fs/unique_fd.h"

namespace platform::protect {
namespace {

// The file goes through the digest in blocks of this size.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

Result<std::unique_ptr<EVP_PKEY, KeyFree>> read_public_key(std::string_view pem) {
  // The BIO reads straight from the caller's `pem` without copying it. It ends with this function,
  // while the parsed key lives on by itself.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio)
    return Error{kTrustSystemError, "the public key cannot be read"};
  std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key)
    return Error{kTrustSystemError, "the public key is no PEM public key"};
  return key;
}

}  // namespace

Result<void> verify_file_signature(const std::filesystem::path& file,
                                   std::span<const std::uint8_t> signature,
                                   std::string_view public_key_pem) {
  if (signature.empty() || signature.size() > kMaxSignatureBytes)
    return Error{kTrustNoSignature, "no signature for " + file.string()};
  auto key = read_public_key(public_key_pem);
  if (!key.ok())
    return key.error();
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.value().get()) != 1)
    return Error{kTrustSystemError, "the public key cannot check SHA-256 signatures"};

  fs::UniqueFd fd(fs::open_regular_file(file, O_RDONLY));
  if (!fd.valid())
    return Error{kCryptFileError, file.string() + ": " + std::strerror(errno)};
  std::vector<char> block(kReadBlockBytes);
  for (;;) {
    fs::ReadOutcome got = fs::read_exact(fd.get(), block.data(), block.size());
    if (got.error != 0)
      return Error{kCryptFileError, file.string() + ": " + std::strerror(got.error)};
    // An empty file skips the update, and the signature is then checked against the digest of no
    // bytes.
    if (got.bytes > 0 && EVP_DigestVerifyUpdate(context.get(), block.data(), got.bytes) != 1)
      return Error{kTrustSystemError, "the digest of " + file.string() + " failed"};
    // A short block marks the end of the file. A file of exactly 65536 bytes fills the first block
    // and needs a second, empty read to stop.
    if (got.bytes < block.size())
      break;
  }
  // 0 for a signature that does not match, below 0 for bytes that are no signature.
  const int verified = EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size());
  // A failed check can leave entries in the thread's OpenSSL error queue, where a later call's
  // error handling could take them for its own.
  ERR_clear_error();
  if (verified != 1)
    return Error{kTrustBadDigest, "the signature does not match " + file.string()};
  return Success{};
}

}  // namespace platform::protect
