/*
 * Checks sealing and opening through the public calls, with a real key file under a scratch
 * folder. The fixture points two environment variables at that folder and a user name, and a test
 * becomes another user by changing the name. The cases cover round trips, damaged blobs and key
 * files, the lifetime of a key scope, a fixed blob, and nonces that must stay distinct, also
 * across fork.
 */
#include "platform/protect/protect.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/fs/test_folder.h"
#include "testkit/file_bytes.h"

namespace platform::protect {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

class ProtectTest : public ::testing::Test {
 protected:
  // key_file() has to follow these variables at each call, since a test switches the user midway.
  // TearDown removes them rather than restoring earlier values.
  void SetUp() override {
    root_ = folder_.path();
    setenv("ATELION_ROOT", root_.c_str(), 1);
    setenv("ATELION_USER", "alice", 1);
  }
  void TearDown() override {
    unsetenv("ATELION_ROOT");
    unsetenv("ATELION_USER");
  }

  static std::vector<uint8_t> sealed(std::string_view text) {
    Result<std::vector<uint8_t>> blob = protect_data(bytes_of(text));
    EXPECT_TRUE(blob.ok()) << blob.error().message;
    return blob.ok() ? blob.value() : std::vector<uint8_t>{};
  }

  platform::fs::ScratchFolder folder_{"protect-test"};
  std::filesystem::path root_;
};

TEST_F(ProtectTest, RoundTripsDataOfAnySizeAndHidesIt) {
  // 15, 16 and 17 lie around the 16-byte AES block, and 0 skips the cipher's data step, leaving a
  // 33-byte blob of header, nonce and tag.
  for (size_t size : {0, 1, 15, 16, 17, 1000, 70000}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
      text[i] = static_cast<char>('a' + i % 26);
    std::vector<uint8_t> blob = sealed(text);
    Result<std::vector<uint8_t>> plain = unprotect_data(blob);
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_EQ(plain.value(), bytes_of(text));
    if (size >= 16) {
      EXPECT_EQ(std::search(blob.begin(), blob.end(), text.begin(), text.begin() + 16), blob.end());
    }
  }
  // A fresh nonce each time: the same password never gives the same blob.
  EXPECT_NE(sealed("密码 secret"), sealed("密码 secret"));
}

TEST_F(ProtectTest, EveryChangedOrCutBlobFailsCleanly) {
  const std::vector<uint8_t> blob = sealed("ftp password");
  ASSERT_TRUE(unprotect_data(blob).ok());
  // The 12-byte text gives 45 bytes. Flips in the first five fail the magic or version check
  // before the key is loaded; flips in the nonce, ciphertext or tag get as far as the final tag
  // comparison.
  for (size_t i = 0; i < blob.size(); ++i) {
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
      std::vector<uint8_t> changed = blob;
      changed[i] ^= flip;
      Result<std::vector<uint8_t>> plain = unprotect_data(changed);
      ASSERT_FALSE(plain.ok()) << "byte " << i << " flipped with " << int{flip};
      EXPECT_EQ(plain.error().code, kErrorInvalidData);
    }
  }
  // Lengths 0 to 32 are below the fixed 33-byte overhead. From 33 to 44 the header still passes,
  // but the last 16 bytes left are taken as the tag and do not match.
  for (size_t length = 0; length < blob.size(); ++length) {
    Result<std::vector<uint8_t>> plain = unprotect_data(std::span(blob).first(length));
    ASSERT_FALSE(plain.ok()) << "cut to " << length;
    EXPECT_EQ(plain.error().code, kErrorInvalidData);
  }
  std::vector<uint8_t> longer = blob;
  longer.push_back(0);
  EXPECT_FALSE(unprotect_data(longer).ok());
  // The plain text itself is no blob.
  EXPECT_EQ(unprotect_data(bytes_of("ftp password")).error().code, kErrorInvalidData);
}

TEST_F(ProtectTest, AnotherUserProfileCannotOpenTheBlob) {
  const std::vector<uint8_t> alices = sealed("alice's password");
  setenv("ATELION_USER", "bob", 1);
  Result<std::vector<uint8_t>> as_bob = unprotect_data(alices);
  ASSERT_FALSE(as_bob.ok());
  EXPECT_EQ(as_bob.error().code, kErrorInvalidData);
  EXPECT_FALSE(std::filesystem::exists(key_file())) << "opening a blob must not make a key";

  const std::vector<uint8_t> bobs = sealed("bob's password");
  EXPECT_EQ(unprotect_data(bobs).value(), bytes_of("bob's password"));
  // Bob has a key by now, so this refusal comes from the tag, whereas the first came from finding
  // no key file.
  EXPECT_EQ(unprotect_data(alices).error().code, kErrorInvalidData);
  setenv("ATELION_USER", "alice", 1);
  EXPECT_EQ(unprotect_data(alices).value(), bytes_of("alice's password"));
  EXPECT_EQ(unprotect_data(bobs).error().code, kErrorInvalidData);
}

TEST_F(ProtectTest, KeyFileIsPrivateAndKeptAcrossCalls) {
  const std::vector<uint8_t> blob = sealed("x");
  const std::filesystem::path file = key_file();
  EXPECT_TRUE(file.string().starts_with(root_.string()));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string key = testkit::ReadFileBytes(file);
  EXPECT_EQ(key.size(), 37u);
  sealed("y");
  EXPECT_EQ(testkit::ReadFileBytes(file), key);
  // Nothing but the key is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProtectTest, DamagedKeyFileIsReportedAndNeverReplaced) {
  const std::vector<uint8_t> blob = sealed("x");
  const std::filesystem::path file = key_file();
  const std::string key = testkit::ReadFileBytes(file);
  // Leaves 20 of the 37 bytes. Unlike a missing key, which unprotect_data reports as a blob of
  // another profile, this error is passed on unchanged.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << key.substr(0, 20);
  Result<std::vector<uint8_t>> again = protect_data(bytes_of("y"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, kErrorIoDevice);
  EXPECT_EQ(unprotect_data(blob).error().code, kErrorIoDevice);
  EXPECT_EQ(testkit::ReadFileBytes(file), key.substr(0, 20));
}

TEST_F(ProtectTest, AKeyScopeReadsTheKeyFileOnceAndForgetsItAtItsEnd) {
  const std::vector<uint8_t> earlier = sealed("before");
  const std::filesystem::path file = key_file();
  const std::string key = testkit::ReadFileBytes(file);
  std::vector<uint8_t> inside;
  {
    KeyReadOnce scope;
    ASSERT_TRUE(unprotect_data(earlier).ok());
    // Read once: the calls in the scope no longer need the file.
    std::filesystem::remove(file);
    inside = sealed("inside");
    {
      // The nested scope ends by lowering the depth from 2 to 1, so the key stays for the calls
      // after it, which have no file to fall back on.
      KeyReadOnce nested;
      EXPECT_TRUE(unprotect_data(sealed("nested")).ok());
    }
    // A blob that fails leaves the scope's cipher fit for the next one.
    std::vector<uint8_t> damaged = inside;
    // The last byte belongs to the tag, so decryption runs to its final step on the scope's shared
    // context before failing.
    damaged.back() ^= 1;
    EXPECT_EQ(unprotect_data(damaged).error().code, kErrorInvalidData);
    Result<std::vector<uint8_t>> opened = unprotect_data(inside);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(std::string(opened.value().begin(), opened.value().end()), "inside");
    EXPECT_FALSE(std::filesystem::exists(file)) << "a scope with its key makes no new one";
  }
  // After the scope the file counts again: without it the blob no longer opens.
  EXPECT_EQ(unprotect_data(inside).error().code, kErrorInvalidData);
  // The old key bytes open a blob sealed while the file was gone, so the scope had used that same
  // key.
  std::ofstream(file, std::ios::binary) << key;
  EXPECT_TRUE(unprotect_data(inside).ok());
}

// Pins the stored format: round trips would still pass if sealing and opening changed together,
// while blobs already stored would stop opening.
TEST_F(ProtectTest, ABlobSealedApartUnderTheUsersKeyOpens) {
  // A key file and a blob made without this code, as its header describes them.
  std::string key("ATPK\x01", 5);
  for (int byte = 0x40; byte < 0x60; ++byte)
    key += static_cast<char>(byte);
  std::filesystem::create_directories(key_file().parent_path());
  std::ofstream(key_file(), std::ios::binary) << key;
  const std::string hex =
      "4154504401a0a1a2a3a4a5a6a7a8a9aaabb1fb761f07441acad9eed9a399ad49b6dcba354e60264f868c5f";
  std::vector<uint8_t> blob;
  for (size_t i = 0; i < hex.size(); i += 2)
    blob.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  Result<std::vector<uint8_t>> plain = unprotect_data(blob);
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(plain.value(), bytes_of("ftp 密码"));
}

std::vector<uint8_t> nonce_of(const std::vector<uint8_t>& blob) {
  return {blob.begin() + 5, blob.begin() + 17};
}

TEST_F(ProtectTest, AKeyScopeGivesEverySealANonceOfItsOwn) {
  std::set<std::vector<uint8_t>> nonces;
  {
    // A draw holds 128 nonces, so 1000 seals use seven whole draws and 104 nonces of an eighth.
    // Opening takes none.
    KeyReadOnce scope;
    // Enough seals to use up several of the scope's draws of nonces.
    for (int i = 0; i < 1000; ++i) {
      const std::vector<uint8_t> blob = sealed("password");
      nonces.insert(nonce_of(blob));
      ASSERT_EQ(unprotect_data(blob).value(), bytes_of("password")) << i;
    }
  }
  nonces.insert(nonce_of(sealed("password")));
  EXPECT_EQ(nonces.size(), 1001u);
}

TEST_F(ProtectTest, AChildForkedInAKeyScopeDrawsNoNonceOfItsParent) {
  KeyReadOnce scope;
  sealed("first");  // the scope has drawn nonces ahead
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // One nonce of 128 is used, so both processes would go on with the same 127. The fork handler,
  // registered by the first draw inside a scope, empties the child's store; without it both would
  // seal with the second nonce.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports through the pipe and its exit status; _exit keeps it from running the
    // fixture's teardown or the remaining tests.
    Result<std::vector<uint8_t>> blob = protect_data(bytes_of("child"));
    const bool sent = blob.ok() && ::write(pipe_ends[1], blob.value().data() + 5, 12) == 12;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  const std::vector<uint8_t> parents = nonce_of(sealed("parent"));
  std::vector<uint8_t> childs(12);
  // The parent's write end is closed, so a child that dies without writing gives end of file here,
  // not an endless wait.
  const ssize_t got = ::read(pipe_ends[0], childs.data(), childs.size());
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, 12);
  EXPECT_NE(childs, parents);
}

}  // namespace
}  // namespace platform::protect
