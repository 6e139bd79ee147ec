// Key pairs and signatures for tests (no product code includes this header): what the
// signer of an installer does with `openssl dgst -sha256 -sign`, done in the test's own
// process. Failures throw std::runtime_error: a test cannot go on without its fixture.
// Thread: any.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::protect::testing {

struct TestKeyPair {
  std::string private_pem;
  std::string public_pem;
};

namespace detail {
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
inline std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}
}  // namespace detail

// A new EC P-256 key pair in PEM.
inline TestKeyPair make_test_key_pair() {
  std::unique_ptr<EVP_PKEY, detail::KeyFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<BIO, detail::BioFree> private_bio(BIO_new(BIO_s_mem()));
  std::unique_ptr<BIO, detail::BioFree> public_bio(BIO_new(BIO_s_mem()));
  if (!key || !private_bio || !public_bio ||
      PEM_write_bio_PrivateKey(private_bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                               nullptr) != 1 ||
      PEM_write_bio_PUBKEY(public_bio.get(), key.get()) != 1)
    throw std::runtime_error("no test key pair");
  return {detail::bio_text(private_bio.get()), detail::bio_text(public_bio.get())};
}

// The SHA-256 signature of `bytes` with the PEM private key, as raw bytes.
inline std::string sign_for_test(std::string_view bytes, std::string_view private_pem) {
  std::unique_ptr<BIO, detail::BioFree> bio(
      BIO_new_mem_buf(private_pem.data(), static_cast<int>(private_pem.size())));
  std::unique_ptr<EVP_PKEY, detail::KeyFree> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  std::unique_ptr<EVP_MD_CTX, detail::DigestFree> context(EVP_MD_CTX_new());
  size_t size = 0;
  if (!key || !context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
    throw std::runtime_error("cannot sign with the test key");
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
    throw std::runtime_error("cannot sign with the test key");
  signature.resize(size);
  return signature;
}

}  // namespace platform::protect::testing
