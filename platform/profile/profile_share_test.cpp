/*
 * Checks how profile calls behave when something else stands in their way: an open file that
 * refuses sharing, or a FIFO at the file's path. Each test sets up the obstacle first, then looks
 * at results, error codes and what is left in the folder. Closing the holder must make the file
 * usable again at once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/file.h"
#include "platform/fs/win_error.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_test_support.h"
#include "testkit/bounded_child.h"

namespace platform::profile {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The value is no number, so get_int gives 0 when it could read the file and the default when it
// could not.
constexpr char kContent[] = "[S]\r\nK=held\r\n";

// The order of a directory listing is unspecified, so callers compare the result only with a list
// of one name.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(ProfileShareTest, AnOpenThatRefusesSharingHoldsOffReadsAndWrites) {
  struct Case {
    const char* name;
    std::uint32_t access;
    std::uint32_t share;
    bool read_works;
    bool write_works;
  };
  // A write needs both kinds of sharing, since it reads the file before it replaces it; that is
  // why no row has write_works without read_works.
  const Case cases[] = {
      {"refuses writing", fs::GENERIC_READ, fs::FILE_SHARE_READ, true, false},
      {"refuses everything", fs::GENERIC_READ, 0, false, false},
      {"writes, refuses reading", fs::GENERIC_WRITE, fs::FILE_SHARE_WRITE, false, false},
      {"reads and writes, shares them", fs::GENERIC_READ | fs::GENERIC_WRITE,
       fs::FILE_SHARE_READ | fs::FILE_SHARE_WRITE, true, true},
      {"shares everything", fs::GENERIC_READ, fs::kShareAll, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::filesystem::path file = folder / "Held.ini";
    write_bytes(file, kContent);
    Result<fs::File> holder =
        fs::open_file(file, c.access, c.share, fs::Disposition::kOpenExisting);
    ASSERT_TRUE(holder.ok());

    ProfileString read = read_string(file, "S", "K", "default  ", 260);
    EXPECT_EQ(read.text, c.read_works ? "held" : "default");
    // "held" has 4 characters. The default "default  " loses its two trailing spaces, which leaves
    // 7.
    EXPECT_EQ(read.length, c.read_works ? 4u : 7u);
    EXPECT_EQ(read.error, c.read_works ? 0 : fs::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(get_int(file, "S", "K", 17), c.read_works ? 0 : 17);

    Result<void> written = write_string(file, "S", "K", "changed");
    EXPECT_EQ(written.ok(), c.write_works);
    // Where writing works, this removes the whole section, so the write after the close has to add
    // it again.
    Result<void> deleted = write_string(file, "S", std::nullopt, std::nullopt);
    EXPECT_EQ(deleted.ok(), c.write_works);
    if (!c.write_works) {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().code, fs::ERROR_SHARING_VIOLATION);
      EXPECT_EQ(deleted.error().code, fs::ERROR_SHARING_VIOLATION);
      // Nothing half-written: the old bytes and no temporary file beside them.
      EXPECT_EQ(read_bytes(file), kContent);
      EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"Held.ini"});
    }

    // The refusal lasts only as long as the holder is open.
    holder.value().close();
    EXPECT_TRUE(write_string(file, "S", "K", "free").ok());
    EXPECT_EQ(get_string(file, "S", "K", "", 260), "free");
  }
}

// Having the file parsed in a batch must not bypass the sharing check.
TEST(ProfileShareTest, ABatchThatParsedTheFileStillSeesItHeld) {
  TempFolder folder;
  const std::filesystem::path file = folder / "Batch.ini";
  write_bytes(file, kContent);
  ReadBatch batch;
  // This read succeeds, so the batch has seen the file before the holder opens it.
  EXPECT_EQ(get_string(file, "S", "K", "", 260), "held");
  Result<fs::File> holder =
      fs::open_file(file, fs::GENERIC_READ, 0, fs::Disposition::kOpenExisting);
  ASSERT_TRUE(holder.ok());
  // The default is expected although the value was read a moment ago: the file must be opened anew
  // to notice the holder.
  ProfileString read = read_string(file, "S", "K", "none", 260);
  EXPECT_EQ(read.text, "none");
  EXPECT_EQ(read.error, fs::ERROR_SHARING_VIOLATION);
  holder.value().close();
  EXPECT_EQ(read_string(file, "S", "K", "none", 260).error, 0);
}

// A FIFO where a settings or hand-off file should be: reads give the default and writes are
// refused, at once, and the FIFO stays as it is.
TEST(ProfileShareTest, AFifoInPlaceOfTheFileIsRefusedAtOnce) {
  TempFolder folder;
  const std::filesystem::path file = folder / "TmpDwgGetMsgData.ini";
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  // Opening a FIFO can block until the other end is opened, so the calls run in a child with a
  // time limit. The child returns the number of the failed step, or 0.
  const int code = testkit::RunInBoundedChild([&] {
    ProfileString read = read_string(file, "CmdData", "CurrDwgFile", "none", 260);
    if (read.text != "none" || read.error != fs::ERROR_ACCESS_DENIED)
      return 1;
    if (get_int(file, "CmdData", "CurrFileId", -1) != -1)
      return 2;
    Result<void> written = write_string(file, "CmdData", "CurrDwgFile", "a.dwg");
    if (written.ok() || written.error().code != fs::ERROR_ACCESS_DENIED)
      return 3;
    return 0;
  });
  EXPECT_EQ(code, 0) << "the step that failed, or that hung (-1)";
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"TmpDwgGetMsgData.ini"});
  EXPECT_TRUE(std::filesystem::is_fifo(file));
}

}  // namespace
}  // namespace platform::profile
