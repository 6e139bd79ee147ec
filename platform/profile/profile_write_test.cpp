/*
 * Checks the bytes that profile writes leave in a file, the refusals, and the state of the file
 * after a refused or needless write. The golden cases run the same list of edits twice, once as
 * separate file writes and once on a ProfileDocument written in one go, and both must match the
 * stored bytes. The other tests build a small file in a temporary folder, edit it and compare
 * bytes, error codes or file attributes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/ini_document.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_document.h"
#include "platform/profile/profile_test_support.h"

namespace platform::profile {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// One WritePrivateProfileString call; a missing key or value stands for NULL.
struct Write {
  std::string section;
  std::optional<std::string> key;
  std::optional<std::string> value;
};

// The path starts at the source tree, so updating the golden files changes the files kept there.
// ATELION_SOURCE_DIR has to be defined by the build.
std::filesystem::path testdata(const std::string& name) {
  return std::filesystem::path(ATELION_SOURCE_DIR) / "platform/profile/testdata" / name;
}

// Writes the golden files anew when ATELION_UPDATE_GOLDEN=1; review the diff.
bool updating_golden_files() {
  const char* update = std::getenv("ATELION_UPDATE_GOLDEN");
  // The null test comes first because a std::string must not be built from a null pointer. Only
  // the exact text "1" turns updating on.
  return update != nullptr && std::string(update) == "1";
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends this
// helper but not its caller.
void apply_writes(const std::filesystem::path& file, const std::vector<Write>& writes) {
  for (const Write& w : writes) {
    SCOPED_TRACE(w.section + "/" + w.key.value_or("(no key)") + "=" +
                 w.value.value_or("(no value)"));
    // The views point into the strings of w, which live through the call. A missing string becomes
    // a missing view, which is not the same as an empty one: an empty value writes "key=", a
    // missing one deletes the line.
    std::optional<std::string_view> key = w.key;
    std::optional<std::string_view> value = w.value;
    Result<void> result = write_string(file, w.section, key, value);
    ASSERT_TRUE(result.ok()) << result.error().message;
  }
}

// Runs each list of writes along both routes and compares each result with the golden file.
TEST(ProfileWriteTest, WritesGoldenFiles) {
  struct Case {
    const char* golden;  // expected bytes, in testdata/
    const char* input;   // the file as it is before the writes (testdata/), or none
    std::vector<Write> writes;
  };
  // The writes run in order and build on each other. In replaced_in_place, K1=a and K2=b are
  // added, "k1" then finds K1 and changes a to c on the same line, and the last write repeats b.
  // In empty.ini both calls delete from a file that does not exist, which still creates it with no
  // bytes.
  const std::vector<Case> cases = {
      {"new_file.ini", nullptr, {{"S", "K", "V"}}},
      {"sections_appended.ini",
       nullptr,
       {{"App1", "key1", "string1"},
        {"App1", "key2", "string2"},
        {"App2", "key3", "string3"},
        {"app1", "key4", "string4"},  // the section's name ignores case
        {"App3", "key5", "string5"}}},
      {"empty_value.ini", nullptr, {{"S", "K", ""}, {"S", "K2", "x"}, {"S", "k2", ""}}},
      {"deleted_key.ini",
       nullptr,
       {{"App1", "key1", "string1"},
        {"App1", "key2", "string2"},
        {"App1", "key3", "string3"},
        {"App2", "key4", "string4"},
        {"App1", "key2", std::nullopt},
        {"App1", "KEY2", std::nullopt},  // already gone
        {"App2", "key4", std::nullopt}}},
      {"deleted_section.ini",
       nullptr,
       {{"App1", "key1", "string1"},
        {"App2", "key2", "string2"},
        {"App3", "key3", "string3"},
        {"APP2", std::nullopt, "the value does not matter"},
        {"Nowhere", std::nullopt, std::nullopt}}},
      {"replaced_in_place.ini",
       nullptr,
       {{"S", "K1", "a"}, {"S", "K2", "b"}, {"s", "k1", "c"}, {"S", "K2", "b"}}},
      {"chinese.ini",
       nullptr,
       {{"打印选项", "打印对象线宽", "是"},
        {"打印选项", "按样式打印", "否"},
        {"PrjInfo", "PMName", "某某工程"},
        {"PrjInfo", "Font", "宋体"},
        {"PrjInfo", "Price", "€5"},
        {"PrjInfo", "Korean", "한국"},  // not in code page 936: '?' as Windows writes it
        {"打印选项", "横向图框Y向偏移", "0.5"}}},
      {"edit_existing.ini",
       "edit_existing.input.ini",
       {{"General", "name", "new name"},
        {"General", "Added", "yes"},
        {"Paths", "Work", std::nullopt},
        {"paths", "Extra", "2"},
        {"Tail", "Next", "3"},
        {"New", "K", "V"}}},
      {"utf16.ini",
       "utf16.input.ini",
       {{"Unicode", "New", "café 한국 😀"}, {"Unicode", "Old", std::nullopt}, {"中文", "键", "值"}}},
      {"empty.ini", nullptr, {{"S", "K", std::nullopt}, {"S", std::nullopt, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TempFolder folder;
    std::filesystem::path file = folder / "test.ini";
    if (c.input)
      write_bytes(file, read_bytes(testdata(c.input)));
    apply_writes(file, c.writes);
    // Updating happens before the comparison, so in that mode the check below passes by
    // construction, while the in-memory route is still compared with the new bytes.
    if (updating_golden_files())
      write_bytes(testdata(c.golden), read_bytes(file));
    EXPECT_EQ(read_bytes(file), read_bytes(testdata(c.golden)));

    // The same writes made in memory and written once give the same bytes.
    ProfileDocument document =
        c.input ? ProfileDocument::parse(read_bytes(testdata(c.input))) : ProfileDocument();
    // No file is touched in this loop; the edits gather in the document until write_profile.
    for (const Write& w : c.writes) {
      std::optional<std::string_view> key = w.key;
      std::optional<std::string_view> value = w.value;
      ASSERT_TRUE(document.write_string(w.section, key, value).ok());
    }
    // A different name in the same folder, so write_profile has to create the file and cannot
    // profit from the bytes already written.
    std::filesystem::path at_once = folder / "at_once.ini";
    ASSERT_TRUE(write_profile(at_once, document).ok());
    EXPECT_EQ(read_bytes(at_once), read_bytes(testdata(c.golden)));
  }
}

// The document's lookups after each kind of edit, in a file with a repeated section and a
// repeated key (the first of each counts), and in a copy edited apart from its original.
TEST(ProfileWriteTest, LookupsFollowEveryEdit) {
  using detail::IniDocument;
  // "[x=old" has no closing bracket, so it counts as a key named "[x" with the value "old". [a]
  // repeats [A] in another case and stays hidden as long as the first one exists.
  IniDocument document =
      IniDocument::parse("[A]\r\nk=1\r\nk=2\r\n\r\n[B]\r\n[x=old\r\n[a]\r\nk=3\r\n");
  auto value = [&](const IniDocument& d, const char* section, const char* key) {
    // The marker tells a missing key from one whose value is empty.
    return d.value(section, key).value_or("<none>");
  };
  EXPECT_EQ(value(document, "a", "K"), "1");
  EXPECT_EQ(value(document, "B", "[x"), "old");
  // Taken before the first edit; the last three checks use it to show that edits of the original
  // do not reach the copy.
  const IniDocument copy = document;
  ASSERT_TRUE(document.set("A", "new", "4"));  // after k=2, before the blank line
  EXPECT_EQ(value(document, "A", "new"), "4");
  EXPECT_EQ(value(document, "B", "[x"), "old") << "the lines after it moved";
  // The line becomes "[x=y]". With its closing bracket it is now a header, so the key just written
  // can no longer be found.
  ASSERT_TRUE(document.set("B", "[x", "y]"));  // the line now reads as a header
  EXPECT_EQ(value(document, "B", "[x"), "<none>");
  EXPECT_EQ(value(document, "[x=y", "k"), "<none>");
  ASSERT_TRUE(document.set("C", "c", "5"));  // a new section at the end
  // The section created by the call before must be found, not added a second time.
  ASSERT_TRUE(document.set("C", "d", "6"));
  EXPECT_EQ(value(document, "c", "D"), "6");
  // Removes only the first k of the section.
  ASSERT_TRUE(document.erase_key("A", "k"));
  EXPECT_EQ(value(document, "A", "k"), "2") << "the second k is the first now";
  // Removes the first [A] with its lines; the later [a] stays and answers from here on.
  ASSERT_TRUE(document.erase_section("A"));
  EXPECT_EQ(value(document, "A", "k"), "3") << "the second [a]";
  EXPECT_EQ(value(document, "C", "c"), "5");
  EXPECT_EQ(value(copy, "A", "k"), "1");
  EXPECT_EQ(value(copy, "A", "new"), "<none>");
  EXPECT_EQ(value(copy, "C", "c"), "<none>");
}

// Writes through the file and reads back, to show that names and values survive the encoding both
// ways.
TEST(ProfileWriteTest, WrittenValuesReadBack) {
  TempFolder folder;
  std::filesystem::path file = folder / "round.ini";
  ASSERT_TRUE(write_string(file, "打印选项", "按样式打印", "是").ok());
  // The blanks and quotes do not come back: reading trims the blanks around the value and then
  // strips the pair of quotes.
  ASSERT_TRUE(write_string(file, "S", "Padded", "  \"quoted\"  ").ok());
  EXPECT_EQ(get_string(file, "打印选项", "按样式打印", "", 260), "是");
  EXPECT_EQ(get_string(file, "s", "padded", "", 260), "quoted");

  // A UTF-16 file holds what code page 936 cannot.
  write_bytes(file, read_bytes(testdata("utf16.input.ini")));
  ASSERT_TRUE(write_string(file, "Unicode", "Korean", "한국").ok());
  EXPECT_EQ(get_string(file, "Unicode", "Korean", "", 260), "한국");
  // The edit must leave the mark in place, or the next read would take the UTF-16 bytes as code
  // page 936.
  EXPECT_EQ(read_bytes(file).substr(0, 2), "\xFF\xFE");
}

// A name that cannot be encoded has to be found again in the form it takes in the file.
TEST(ProfileWriteTest, NamesThatCodePage936LacksAreWrittenOnce) {
  TempFolder folder;
  std::filesystem::path file = folder / "lossy.ini";
  ASSERT_TRUE(write_string(file, "한국", "키", "1").ok());
  ASSERT_TRUE(write_string(file, "한국", "키", "2").ok());
  EXPECT_EQ(read_bytes(file), "[??]\r\n?=2\r\n");
  EXPECT_EQ(get_string(file, "한국", "키", "", 260), "2");
  ASSERT_TRUE(write_string(file, "한국", "키", std::nullopt).ok());
  // Deleting by the original key name finds the '?' line too, and the header stays.
  EXPECT_EQ(read_bytes(file), "[??]\r\n");
}

TEST(ProfileWriteTest, RefusesTextsThatWouldAddLines) {
  TempFolder folder;
  std::filesystem::path file = folder / "refused.ini";
  ASSERT_TRUE(write_string(file, "S", "K", "V").ok());
  // Compared at the end, after all the refused calls, to show that none of them changed a byte.
  const std::string before = read_bytes(file);
  struct Case {
    const char* name;
    std::string section;
    std::optional<std::string> key;
    std::optional<std::string> value;
  };
  // The NUL case gives the length 3 explicitly, since a string built from the literal alone would
  // end at "a". The last two keys are refused only once their blanks are trimmed: " [T]" then
  // starts with '[' and "  " is empty.
  const std::vector<Case> cases = {
      {"line break in value", "S", "K", "a\r\n[Other]\r\nUserPass=x"},
      {"LF in value", "S", "K", "a\nb"},
      {"CR in key", "S", "K\rX", "v"},
      {"line break in section", "S]\r\n[T", "K", "v"},
      {"NUL in value", "S", "K", std::string("a\0b", 3)},
      {"'=' in key", "S", "a=b", "v"},
      {"key opening a section", "S", " [T]", "v"},
      {"empty key", "S", "  ", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string_view> key = c.key;
    std::optional<std::string_view> value = c.value;
    Result<void> result = write_string(file, c.section, key, value);
    // The test stops here if a write went through, because the next line needs an error to look
    // at.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, fs::ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(read_bytes(file), before);
}

// Three paths that cannot be written, each with its own cause: a folder that does not exist, an
// empty name, and a folder where the file should be.
TEST(ProfileWriteTest, FailsWithWindowsCodes) {
  TempFolder folder;
  Result<void> missing_folder = write_string(folder / "no" / "such.ini", "S", "K", "V");
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_EQ(missing_folder.error().code, fs::ERROR_PATH_NOT_FOUND);
  // The failed write must not have created the missing folder on its way.
  EXPECT_FALSE(std::filesystem::exists(folder / "no"));

  Result<void> no_name = write_string("", "S", "K", "V");
  ASSERT_FALSE(no_name.ok());
  EXPECT_EQ(no_name.error().code, fs::ERROR_ACCESS_DENIED);

  std::filesystem::create_directory(folder / "dir.ini");
  Result<void> a_folder = write_string(folder / "dir.ini", "S", "K", "V");
  ASSERT_FALSE(a_folder.ok());
  EXPECT_EQ(a_folder.error().code, fs::ERROR_ACCESS_DENIED);
}

TEST(ProfileWriteTest, ReadOnlyFileStaysUnchanged) {
  TempFolder folder;
  std::filesystem::path file = folder / "ro.ini";
  ASSERT_TRUE(write_string(file, "S", "K", "V").ok());
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);  // the read-only attribute; root is held to it

  // The three forms of a write: replace a value, delete a key, delete a section. Each must be
  // refused by the file's mode.
  for (const Write& w : std::vector<Write>{
           {"S", "K", "changed"}, {"S", "K", std::nullopt}, {"S", std::nullopt, std::nullopt}}) {
    std::optional<std::string_view> key = w.key;
    std::optional<std::string_view> value = w.value;
    Result<void> result = write_string(file, w.section, key, value);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, fs::ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(read_bytes(file), "[S]\r\nK=V\r\n");

  // With the owner-write bit back, the same kind of write succeeds, which shows that the mode
  // alone caused the refusals.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(write_string(file, "S", "K", "W").ok());
  EXPECT_EQ(get_string(file, "S", "K", "", 260), "W");
}

// The file is replaced and not written in place, so its mode has to be carried over to the new
// one.
TEST(ProfileWriteTest, ReplacementKeepsModeAndLeavesNoTemporaryFile) {
  TempFolder folder;
  std::filesystem::path file = folder / "mode.ini";
  ASSERT_TRUE(write_string(file, "S", "K", "V").ok());
  // Set after the file exists, to a mode that a new file does not normally get, so a replacement
  // with default permissions would show.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(write_string(file, "S", "K2", "V2").ok());

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type, which st_mode holds in its higher bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"mode.ini"});
}

// A write that would leave the bytes as they are must not replace the file at all.
TEST(ProfileWriteTest, WriteThatChangesNothingLeavesTheFileAlone) {
  TempFolder folder;
  std::filesystem::path file = folder / "same.ini";
  // The lone LF and the blanks around '=' differ from the "K=V" and CR LF that a write produces,
  // so a needless rewrite of the line would change the bytes.
  write_bytes(file, "[S]\nK = V\n");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  // Three writes without effect: the value already there under names in another case, a missing
  // key deleted, and a missing section deleted.
  ASSERT_TRUE(write_string(file, "s", "k", "V").ok());
  ASSERT_TRUE(write_string(file, "S", "Gone", std::nullopt).ok());
  ASSERT_TRUE(write_string(file, "Gone", std::nullopt, std::nullopt).ok());

  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A replacement puts a new file under the name, with an inode of its own. An equal number shows
  // that the original file is still in place, which equal bytes alone would not prove.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_bytes(file), "[S]\nK = V\n");
}

}  // namespace
}  // namespace platform::profile
