#include "platform/protect/protect.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/fs/folders.h"
#include "platform/protect/user_key.h"

namespace platform::protect {
namespace {

constexpr std::string_view kBlobMagic = "ATPD";
constexpr uint8_t kBlobVersion = 1;
constexpr size_t kHeaderBytes = 4 + 1;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr size_t kOverheadBytes = kHeaderBytes + kNonceBytes + kTagBytes;
// OpenSSL takes int lengths.
constexpr size_t kMaxPlainBytes = INT_MAX - kOverheadBytes;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

Error cipher_failure(std::string_view step) {
  return Error{kErrorGenFailure, "AES-256-GCM " + std::string(step) + " failed"};
}

Error not_ours() {
  return Error{kErrorInvalidData,
               "the protected data is damaged or was made for another user profile"};
}

}  // namespace

std::filesystem::path key_file() {
  return fs::app_data_folder() / "Microsoft" / "Protect" / "atelion-user.key";
}

Result<std::vector<uint8_t>> protect_data(std::span<const uint8_t> plain) {
  if (plain.size() > kMaxPlainBytes)
    return Error{kErrorInvalidData, "too much data to protect"};
  Result<UserKey> key = load_or_make_user_key(key_file());
  if (!key.ok())
    return key.error();

  std::vector<uint8_t> blob(kOverheadBytes + plain.size());
  std::memcpy(blob.data(), kBlobMagic.data(), kBlobMagic.size());
  blob[kBlobMagic.size()] = kBlobVersion;
  uint8_t* nonce = blob.data() + kHeaderBytes;
  uint8_t* cipher_text = nonce + kNonceBytes;
  uint8_t* tag = cipher_text + plain.size();
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1)
    return cipher_failure("nonce");

  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.value().data(), nonce) !=
          1 ||
      EVP_EncryptUpdate(context.get(), nullptr, &length, blob.data(),
                        static_cast<int>(kHeaderBytes)) != 1) {
    return cipher_failure("start");
  }
  if (!plain.empty() && EVP_EncryptUpdate(context.get(), cipher_text, &length, plain.data(),
                                          static_cast<int>(plain.size())) != 1) {
    return cipher_failure("encryption");
  }
  if (EVP_EncryptFinal_ex(context.get(), cipher_text + plain.size(), &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) !=
          1) {
    return cipher_failure("finish");
  }
  return blob;
}

Result<std::vector<uint8_t>> unprotect_data(std::span<const uint8_t> blob) {
  if (blob.size() < kOverheadBytes || blob.size() - kOverheadBytes > kMaxPlainBytes ||
      std::memcmp(blob.data(), kBlobMagic.data(), kBlobMagic.size()) != 0) {
    return Error{kErrorInvalidData, "not protected data"};
  }
  if (blob[kBlobMagic.size()] != kBlobVersion) {
    return Error{kErrorInvalidData,
                 "protected data of unknown version " + std::to_string(blob[kBlobMagic.size()])};
  }
  Result<UserKey> key = load_user_key(key_file());
  if (!key.ok())
    return key.error().code == kErrorInvalidData ? not_ours() : key.error();

  const uint8_t* nonce = blob.data() + kHeaderBytes;
  const uint8_t* cipher_text = nonce + kNonceBytes;
  const size_t cipher_bytes = blob.size() - kOverheadBytes;
  // OpenSSL takes the expected tag through a non-const pointer; it only reads it.
  uint8_t tag[kTagBytes];
  std::memcpy(tag, cipher_text + cipher_bytes, kTagBytes);

  std::vector<uint8_t> plain(cipher_bytes);
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.value().data(), nonce) !=
          1 ||
      EVP_DecryptUpdate(context.get(), nullptr, &length, blob.data(),
                        static_cast<int>(kHeaderBytes)) != 1) {
    return cipher_failure("start");
  }
  if (cipher_bytes > 0 && EVP_DecryptUpdate(context.get(), plain.data(), &length, cipher_text,
                                            static_cast<int>(cipher_bytes)) != 1) {
    return cipher_failure("decryption");
  }
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) !=
      1) {
    return cipher_failure("tag");
  }
  // The plain bytes are only handed out when the tag matched.
  if (EVP_DecryptFinal_ex(context.get(), plain.data() + cipher_bytes, &length) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return not_ours();
  }
  return plain;
}

}  // namespace platform::protect
