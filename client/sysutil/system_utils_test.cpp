/*
 * Checks the text, file, account, registry and thumbnail functions of the client. The text tests
 * are plain tables of input and expected output. The others share a fixture with a test folder,
 * put real files, links or registry keys in place, call the function and then look at both its
 * result and what it left behind. Steps inside one test build on each other, so their order
 * matters: a file made for one check is often what the next one runs into.
 */
#include "client/sysutil/system_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fs/attributes.h"
#include "platform/fs/file_info.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/registry/registry.h"
#include "testkit/bounded_child.h"

namespace {

namespace fs = std::filesystem;

// Replaces an existing file's content. A caller passing a C string writes only up to its first
// zero byte.
void Touch(const fs::path& file, const std::string& bytes = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(SplitTextTest, EmptyPartsAreNeverAdded) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"|a||b|", "|", {"a", "b"}}, {"a,,b,", ",", {"a", "b"}},           {"", ",", {}},
      {"abc", ",", {"abc"}},       {"a::b::::c", "::", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The stale entry shows that SplitText clears the list before it adds anything.
    std::vector<std::string> parts{"stale"};
    EXPECT_EQ(SplitText(c.text, c.separator, parts), static_cast<int>(c.parts.size()));
    EXPECT_EQ(parts, c.parts);
  }
}

TEST(UnescapeTextTest, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"%u4E2D%41", "中%41"},                // two-digit escapes stay
      {"a%u4E2", "a%u4E2"},                  // too close to the end
      {"%u0000x", "x"},                      // zero gives nothing
      {"%uZZZZy", "y"},                      // not hexadecimal: nothing, six skipped
      {"%uD83D%uDE00", "\xF0\x9F\x98\x80"},  // an escaped surrogate pair is one character
      {"plain 文字", "plain 文字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    UnescapeText(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(EncodingTest, UrlAndBase64Texts) {
  // The escapes are the UTF-8 bytes of the character (E4 B8 AD), not its code page 936 bytes; the
  // code page matters for characters it lacks, as below.
  EXPECT_EQ(EncodeUrlText("a b中"), "a+b%E4%B8%AD");
  // Lacking in code page 936: each of its two UTF-16 units is "?".
  EXPECT_EQ(EncodeUrlText("\xF0\x9F\x98\x80"), "%3F%3F");

  std::string text = "密码";
  ASSERT_TRUE(EncodeBase64Text(text));
  EXPECT_EQ(text, "w9zC6w==");  // the base64 of the ANSI bytes C3 DC C2 EB
  ASSERT_TRUE(DecodeBase64Text(text));
  EXPECT_EQ(text, "密码");

  std::string longText(200, 'a');  // 268 characters encoded (with line breaks): refused
  EXPECT_FALSE(EncodeBase64Text(longText));
  EXPECT_EQ(longText, std::string(200, 'a'));
  std::string empty;
  EXPECT_FALSE(DecodeBase64Text(empty));
}

TEST(HexTextToColorTest, RedGreenBlue) {
  COLORREF colour = 7;
  HexTextToColor("FF8000", colour);
  // FF, 80 and 00 are red 255, green 128 and blue 0, so red lands in the low byte: 255 + 32768 =
  // 33023.
  EXPECT_EQ(colour, 255u + 128u * 256u);
  HexTextToColor("0000ff", colour);
  EXPECT_EQ(colour, 255u * 65536u);
}

// gtest builds a new fixture object for each test, so m_root is constructed afresh every time.
// Drive() only names a path; a test must create the folder itself or let Touch do so.
class FileUtilsTest : public ::testing::Test {
 protected:
  platform::fs::TestFolder m_root;
  fs::path Drive() const { return platform::fs::drive_folder('c'); }
};

TEST_F(FileUtilsTest, EnsureFolderExists) {
  // EnsureFolderExists gives up when the drive folder is missing, and makes only the levels below
  // it.
  fs::create_directories(Drive());
  std::string message;
  std::string folder = (Drive() / "Work" / "a?b" / "c*d").native();
  ASSERT_TRUE(EnsureFolderExists(folder, message));
  EXPECT_EQ(folder, (Drive() / "Work" / "ab" / "cd").native());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(EnsureFolderExists(folder, message));  // already there

  // Drive q is never created here, so the drive check fails first. The message carries the whole
  // requested path, not just the drive.
  std::string missing = (platform::fs::drive_folder('q') / "Work").native();
  EXPECT_FALSE(EnsureFolderExists(missing, message));
  EXPECT_EQ(message, missing + "所在磁盘不存在！");

  // A file in the way: the folder cannot be made, and that is no success.
  Touch(Drive() / "blocked");
  std::string blocked = (Drive() / "blocked" / "sub").native();
  EXPECT_FALSE(EnsureFolderExists(blocked, message));
}

TEST_F(FileUtilsTest, DeleteFolderRecursiveKeepsWhatCannotGo) {
  fs::path top = Drive() / "cache";
  Touch(top / "a.txt");
  Touch(top / "sub" / "b.txt");
  fs::path outside = Drive() / "outside";
  Touch(outside / "keep.txt");
  // The link points to a folder, and is_directory follows links; the deletion must therefore test
  // for a link first, or it would empty the outside folder.
  fs::create_directory_symlink(outside, top / "link");
  EXPECT_TRUE(DeleteFolderRecursive(top.native()));
  EXPECT_FALSE(fs::exists(top));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));  // a link is removed, never followed

  Touch(top / "sub" / "locked.txt");
  Touch(top / "gone.txt");
  ASSERT_TRUE(platform::fs::set_read_only(top / "sub" / "locked.txt", true).ok());
  // The read-only file stays, so sub is not empty and cannot be removed, and neither can top. The
  // loop goes on past such a failure, which is why gone.txt still disappears.
  EXPECT_FALSE(DeleteFolderRecursive(top.native()));
  EXPECT_TRUE(fs::exists(top / "sub" / "locked.txt"));
  EXPECT_FALSE(fs::exists(top / "gone.txt"));
}

TEST_F(FileUtilsTest, MakeCopyFileName) {
  // The trailing slash is needed: MakeCopyFileName joins folder and name as plain text.
  std::string folder = (Drive() / "d").native() + "/";
  EXPECT_EQ(MakeCopyFileName(folder, "a.dwg"), folder + "a.dwg");
  Touch(folder + "a.dwg");
  EXPECT_EQ(MakeCopyFileName(folder, "a.dwg"), folder + "a - 副本.dwg");
  Touch(folder + "a - 副本.dwg");
  // Each round puts the suffix before the last dot of the name just tried, so a second collision
  // repeats the suffix instead of numbering it.
  EXPECT_EQ(MakeCopyFileName(folder, "a.dwg"), folder + "a - 副本 - 副本.dwg");
  Touch(folder + "README");
  EXPECT_EQ(MakeCopyFileName(folder, "README"), folder + "README - 副本");
}

// The zone is fixed at UTC+8 before any parsing, because time texts are read as local time and the
// expected ticks would otherwise vary with the machine.
TEST_F(FileUtilsTest, SizesAndTimes) {
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  fs::path file = Drive() / "t.bin";
  Touch(file, std::string(1234, 'z'));
  EXPECT_EQ(GetLocalFileSize(file.native()), 1234u);
  EXPECT_EQ(GetLocalFileSize((Drive() / "none").native()), 0u);

  struct Case {
    const char* text;
    bool valid;
    FILETIME expected;  // 2024-05-01 13:45:09 +08:00
  };
  // 13:45:09 at +08:00 is 05:45:09 UTC, Unix second 1714542309; moved to the 1601 epoch it is
  // 13359015909 seconds, then multiplied into 100-nanosecond ticks.
  constexpr FILETIME kMay1 = (1714542309ULL + 11644473600ULL) * 10'000'000ULL;
  // With slashes the first pattern reads only the year, so the month stays 0 and the slash pattern
  // is tried. February 30 passes the range checks, but mktime turns it into March 1 and the
  // changed day and month reject it.
  const Case cases[] = {
      {"2024-05-01 13:45:09", true, kMay1},
      {"2024/05/01 13:45:09", true, kMay1},
      {"2024-5-1 13:45:9", true, kMay1},
      {"2024-02-30 00:00:00", false, 0},
      {"yesterday", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FILETIME fileTime = 0;
    EXPECT_EQ(ParseTimeTextToFileTime(c.text, fileTime), c.valid);
    if (c.valid) {
      EXPECT_EQ(fileTime, c.expected);
    }
  }

  ASSERT_TRUE(SetFileTimeFromText(file.native(), "2024/05/01 13:45:09"));
  EXPECT_EQ(GetFileModifyTime(file.native()), "2024-05-01 13:45:09");
  EXPECT_FALSE(SetFileTimeFromText(file.native(), "not a time"));
  ASSERT_TRUE(platform::fs::set_read_only(file, true).ok());
  // utimensat lets an owner set times whatever the file's mode, so this refusal rests on the
  // read-only check made before it.
  EXPECT_FALSE(SetFileTimeFromText(file.native(), "2020-01-01 00:00:00"));
  EXPECT_EQ(GetFileModifyTime(file.native()), "2024-05-01 13:45:09");
  EXPECT_FALSE(SetFileTimeFromText((Drive() / "none").native(), "2020-01-01 00:00:00"));
}

TEST_F(FileUtilsTest, VersionsOfFilesAndDrawings) {
  // The program file is recognised by file identity, not by comparing path texts.
  EXPECT_EQ(GetFileVersionText(GetExeFilePath()), GetClientBuildVersion());
  fs::path other = Drive() / "other.exe";
  Touch(other);
  EXPECT_EQ(GetFileVersionText(other.native()), "");

  struct Case {
    const char* bytes;
    int year;
  };
  // A mark at the very start decides at once. Otherwise AC10 must begin less than 32 characters
  // after the start of $ACADVER; in the DXF rows it begins 13 characters after it.
  const Case cases[] = {
      {"AC1018\0\0", 2004},
      {"AC1021xx", 2007},
      {"AC1024", 2010},
      {"AC1027", 2000},  // 2013 counts as 2000
      {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1021\n", 2007},
      {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n", 2000},
      {"", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    fs::path drawing = Drive() / "d.dwg";
    Touch(drawing, c.bytes);
    EXPECT_EQ(GetDwgVersionYear(drawing.native()), c.year);
  }
  EXPECT_EQ(GetDwgVersionYear((Drive() / "none.dwg").native()), 2000);
  // A FIFO under a drawing's name has no version, and is never waited on.
  const fs::path fifo = Drive() / "pipe.dwg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a FIFO without a writer can block, so the call runs in a child process; its result is
  // 0 for the year 2000 and 1 for any other.
  EXPECT_EQ(
      testkit::RunInBoundedChild([&] { return GetDwgVersionYear(fifo.native()) == 2000 ? 0 : 1; }),
      0)
      << "-1: the read hung";
}

TEST_F(FileUtilsTest, ProcessAccountIsHostAndUser) {
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(GetProcessUserName(), std::string(host) + "\\tester");
  std::string domain;
  // This id is above the largest process id Linux allows, so /proc has no entry for it and both
  // texts come back empty.
  EXPECT_EQ(LookupProcessAccount(999999999, domain), "");
  EXPECT_EQ(domain, "");
}

TEST_F(FileUtilsTest, ReaderRegistryEntries) {
  namespace reg = platform::registry;
  EXPECT_EQ(GetAcrobatReaderPath(), "");
  auto command =
      reg::create_key(reg::Hive::kClassesRoot, "AcroExch.Document\\Shell\\Open\\Command");
  ASSERT_TRUE(command.ok());
  ASSERT_TRUE(command.value().set_string("", "\"/opt/reader/AcroRd32.exe\" \"%1\"").ok());
  // With quotes, only the text between the first two is returned; without them the whole command
  // comes back, arguments included.
  EXPECT_EQ(GetAcrobatReaderPath(), "/opt/reader/AcroRd32.exe");
  ASSERT_TRUE(command.value().set_string("", "/opt/reader/AcroRd32.exe %1").ok());
  EXPECT_EQ(GetAcrobatReaderPath(), "/opt/reader/AcroRd32.exe %1");

  EXPECT_FALSE(SetAcrobatAnnotAuthor("张三"));
  ASSERT_TRUE(
      reg::create_key(reg::Hive::kCurrentUser, "SOFTWARE\\Adobe\\Acrobat Reader\\11.0").ok());
  // Only the 11.0 key exists: opening the DC key fails, the loop moves on, and the annotation
  // subkey is created under 11.0.
  ASSERT_TRUE(SetAcrobatAnnotAuthor("张三"));
  auto annot = reg::open_key(reg::Hive::kCurrentUser,
                             "SOFTWARE\\Adobe\\Acrobat Reader\\11.0\\Annots\\cAnnots\\cAnnot");
  ASSERT_TRUE(annot.ok());
  auto value = annot.value().query_value("tauthor");
  ASSERT_TRUE(value.ok());
  // These are the four code page 936 bytes of the name; comparing the full data also shows that no
  // terminating zero was stored.
  EXPECT_EQ(std::string(value.value().data.begin(), value.value().data.end()), "\xD5\xC5\xC8\xFD");
}

}  // namespace

namespace {

TEST_F(FileUtilsTest, ThumbnailsOnlyForPictures) {
  // A 1 by 1 PNG picture.
  const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
      0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  fs::path picture = Drive() / "p.png";
  // The length is passed explicitly because the picture contains zero bytes.
  Touch(picture, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
  std::string bytes;
  ASSERT_TRUE(GetShellThumbnailData(picture.native(), bytes));
  EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
  fs::path drawing = Drive() / "a.dwg";
  Touch(drawing, "AC1018");
  std::string none;
  EXPECT_FALSE(GetShellThumbnailData(drawing.native(), none));
  EXPECT_LT(ExtractShellThumbnail(drawing.native(), none, 160, 90), 0);
  // Still empty after two failed calls: neither function writes its output before it has a
  // thumbnail.
  EXPECT_TRUE(none.empty());
}

}  // namespace
