/*
 * Signs byte strings with freshly made keys, writes them to a scratch folder and runs the real
 * check on them. One test expects success for sizes around the reader's block edge. The other
 * changes one thing at a time in a table of cases and expects the error code named in each row.
 */
#include "platform/protect/signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/fs/test_folder.h"
#include "platform/protect/test_signing.h"

namespace platform::protect {
namespace {

// The span only views `text`, so the string must outlive the call that uses it.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// GoogleTest builds a new fixture for each test, so the two tests do not share a key pair.
class SignatureTest : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = folder_.path() / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // check opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::ScratchFolder folder_{"signature-test"};
  testing::TestKeyPair signer_ = testing::make_test_key_pair();
};

TEST_F(SignatureTest, TheSignersSignatureHoldsForFilesOfEverySize) {
  // Around the reader's 64 KiB blocks: a file that ends on a block's end, one byte past it.
  for (size_t size : {0, 1, 65535, 65536, 65537, 200000}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // The pattern repeats every 251 bytes, which does not divide the block size. Byte 65536 is 175
    // where byte 0 is 0, so a block digested twice or skipped changes the result.
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>(i * 7 % 251);
    std::filesystem::path file = write("setup.exe", bytes);
    std::string signature = testing::sign_for_test(bytes, signer_.private_pem);
    Result<void> checked = verify_file_signature(file, bytes_of(signature), signer_.public_pem);
    EXPECT_TRUE(checked.ok()) << checked.error().message;
  }
}

TEST_F(SignatureTest, EveryOtherFileSignatureOrKeyIsRefused) {
  const std::string bytes = "MZ the installer";
  const std::string signature = testing::sign_for_test(bytes, signer_.private_pem);
  const testing::TestKeyPair other = testing::make_test_key_pair();
  std::string tampered = bytes;
  // Turns the 't' (0x74) into 'u' (0x75): one bit differs and the length stays the same.
  tampered[3] ^= 1;
  struct Case {
    const char* name;
    std::string file_bytes;
    std::string signature;
    std::string public_pem;
    bool file_exists;
    SignatureError code;
  } cases[] = {
      {"one byte changed", tampered, signature, signer_.public_pem, true, kTrustBadDigest},
      {"another key's signature", bytes, testing::sign_for_test(bytes, other.private_pem),
       signer_.public_pem, true, kTrustBadDigest},
      {"checked against another key", bytes, signature, other.public_pem, true, kTrustBadDigest},
      {"bytes that are no signature", bytes, std::string(72, 'x'), signer_.public_pem, true,
       kTrustBadDigest},
      {"an empty signature", bytes, "", signer_.public_pem, true, kTrustNoSignature},
      {"an over-long signature", bytes, std::string(kMaxSignatureBytes + 1, 'x'),
       signer_.public_pem, true, kTrustNoSignature},
      {"a key that is no PEM", bytes, signature, "not a key", true, kTrustSystemError},
      {"a private key for the public one", bytes, signature, signer_.private_pem, true,
       kTrustSystemError},
      {"a missing file", bytes, signature, signer_.public_pem, false, kCryptFileError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = folder_.path() / "setup.exe";
    // The cases share one path. Without this, the missing-file case would find the file of the
    // case before it.
    std::filesystem::remove(file);
    if (c.file_exists)
      write("setup.exe", c.file_bytes);
    Result<void> checked = verify_file_signature(file, bytes_of(c.signature), c.public_pem);
    // Stops the test on an unexpected success, since the next line reads an error that would not
    // be there.
    ASSERT_FALSE(checked.ok());
    EXPECT_TRUE(checked.error().is(c.code)) << checked.error().message;
  }
}

}  // namespace
}  // namespace platform::protect
