#include "platform/protect/protect.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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
// Nonces a key scope draws from the random generator at once: a draw costs far more than
// the sealing of a short password.
constexpr size_t kNoncesPerDraw = 128;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

Error cipher_failure(std::string_view step) {
  return Error{kErrorGenFailure, "AES-256-GCM " + std::string(step) + " failed"};
}

// The key of the thread's outermost KeyReadOnce, once read.
struct KeyOfScope {
  int depth = 0;
  std::optional<UserKey> key;
  // Contexts that hold the key's schedule, made on first use.
  CipherContext encrypt;
  CipherContext decrypt;
  // Random nonces drawn ahead, each given out once; the last `nonces_left` are unused.
  std::array<uint8_t, kNoncesPerDraw * kNonceBytes> nonces{};
  size_t nonces_left = 0;
};
thread_local KeyOfScope scope_key;

// A child of fork() goes on with the forking thread's scope: it must not give out the
// nonces its parent will.
void forget_drawn_nonces() {
  scope_key.nonces_left = 0;
}

// A fresh random nonce: drawn on its own, or taken from the scope's draw while one lives.
bool draw_nonce(uint8_t* nonce) {
  if (scope_key.depth == 0)
    return RAND_bytes(nonce, static_cast<int>(kNonceBytes)) == 1;
  static std::once_flag fork_handler;
  std::call_once(fork_handler, [] { ::pthread_atfork(nullptr, nullptr, forget_drawn_nonces); });
  if (scope_key.nonces_left == 0) {
    if (RAND_bytes(scope_key.nonces.data(), static_cast<int>(scope_key.nonces.size())) != 1)
      return false;
    scope_key.nonces_left = kNoncesPerDraw;
  }
  const uint8_t* next =
      scope_key.nonces.data() + (kNoncesPerDraw - scope_key.nonces_left) * kNonceBytes;
  std::memcpy(nonce, next, kNonceBytes);
  --scope_key.nonces_left;
  return true;
}

// The user's key: the scope's when one lives and has read it, else from its file (made
// when `make` and there is none).
Result<UserKey> user_key(bool make) {
  if (scope_key.key)
    return *scope_key.key;
  Result<UserKey> key = make ? load_or_make_user_key(key_file()) : load_user_key(key_file());
  if (key.ok() && scope_key.depth > 0)
    scope_key.key = key.value();
  return key;
}

// A context keyed with `key`, its IV still to set: the scope's (keyed once) while one
// holds the key, else `own`, for this call.
EVP_CIPHER_CTX* keyed_context(bool encrypt, const UserKey& key, CipherContext& own) {
  CipherContext* slot = &own;
  if (scope_key.key)
    slot = encrypt ? &scope_key.encrypt : &scope_key.decrypt;
  if (*slot)
    return slot->get();
  slot->reset(EVP_CIPHER_CTX_new());
  if (!*slot)
    return nullptr;
  const int keyed =
      encrypt ? EVP_EncryptInit_ex(slot->get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr)
              : EVP_DecryptInit_ex(slot->get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
  if (keyed != 1) {
    slot->reset();
    return nullptr;
  }
  return slot->get();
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
  Result<UserKey> key = user_key(/*make=*/true);
  if (!key.ok())
    return key.error();

  std::vector<uint8_t> blob(kOverheadBytes + plain.size());
  std::memcpy(blob.data(), kBlobMagic.data(), kBlobMagic.size());
  blob[kBlobMagic.size()] = kBlobVersion;
  uint8_t* nonce = blob.data() + kHeaderBytes;
  uint8_t* cipher_text = nonce + kNonceBytes;
  uint8_t* tag = cipher_text + plain.size();
  if (!draw_nonce(nonce))
    return cipher_failure("nonce");

  CipherContext own;
  EVP_CIPHER_CTX* context = keyed_context(/*encrypt=*/true, key.value(), own);
  int length = 0;
  if (!context || EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nonce) != 1 ||
      EVP_EncryptUpdate(context, nullptr, &length, blob.data(), static_cast<int>(kHeaderBytes)) !=
          1) {
    return cipher_failure("start");
  }
  if (!plain.empty() && EVP_EncryptUpdate(context, cipher_text, &length, plain.data(),
                                          static_cast<int>(plain.size())) != 1) {
    return cipher_failure("encryption");
  }
  if (EVP_EncryptFinal_ex(context, cipher_text + plain.size(), &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) != 1) {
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
  Result<UserKey> key = user_key(/*make=*/false);
  if (!key.ok())
    return key.error().code == kErrorInvalidData ? not_ours() : key.error();

  const uint8_t* nonce = blob.data() + kHeaderBytes;
  const uint8_t* cipher_text = nonce + kNonceBytes;
  const size_t cipher_bytes = blob.size() - kOverheadBytes;
  // OpenSSL takes the expected tag through a non-const pointer; it only reads it.
  uint8_t tag[kTagBytes];
  std::memcpy(tag, cipher_text + cipher_bytes, kTagBytes);

  std::vector<uint8_t> plain(cipher_bytes);
  CipherContext own;
  EVP_CIPHER_CTX* context = keyed_context(/*encrypt=*/false, key.value(), own);
  int length = 0;
  if (!context || EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce) != 1 ||
      EVP_DecryptUpdate(context, nullptr, &length, blob.data(), static_cast<int>(kHeaderBytes)) !=
          1) {
    return cipher_failure("start");
  }
  if (cipher_bytes > 0 && EVP_DecryptUpdate(context, plain.data(), &length, cipher_text,
                                            static_cast<int>(cipher_bytes)) != 1) {
    return cipher_failure("decryption");
  }
  if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) != 1) {
    return cipher_failure("tag");
  }
  // The plain bytes are only handed out when the tag matched.
  if (EVP_DecryptFinal_ex(context, plain.data() + cipher_bytes, &length) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return not_ours();
  }
  return plain;
}

KeyReadOnce::KeyReadOnce() {
  ++scope_key.depth;
}

KeyReadOnce::~KeyReadOnce() {
  if (--scope_key.depth > 0)
    return;
  scope_key.encrypt.reset();
  scope_key.decrypt.reset();
  forget_drawn_nonces();
  if (scope_key.key)
    OPENSSL_cleanse(scope_key.key->data(), scope_key.key->size());
  scope_key.key.reset();
}

}  // namespace platform::protect
