/*
 * Checks the clipboard store, the numbering of registered formats and the parsing of CF_HDROP
 * blocks. Where a test stores data, it reads it back through another holder, so the answer has
 * gone through the store and not through the writer's memory. The file list cases need no desktop:
 * U32, Header and Wide build their blocks byte by byte, which lets a case break one rule of the
 * layout at a time.
 */
#include "platform/win/clipboard.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/folders.h"
#include "platform/win/errors.h"
#include "platform/win/test_desktop.h"

namespace platform::win {
namespace {

// Lowest byte first, whatever the machine's own order: 20 becomes 14 00 00 00 in hex.
std::string U32(std::uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  return out;
}

// Five 32-bit fields make 20 bytes, so 20 is the smallest offset that points past the header; the
// last field chooses between wide and ANSI names.
std::string Header(std::uint32_t offset, bool wide) {
  return U32(offset) + U32(0) + U32(0) + U32(0) + U32(wide ? 1 : 0);
}

// The low byte of each UTF-16 unit goes first: 图 (U+56FE) becomes FE 56. No terminator is added,
// so the cases spell out their zero units themselves.
std::string Wide(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

TEST(ClipboardTest, OneHolderAtATimeAndTheDataOutlivesIt) {
  testing::TestDesktop desktop;
  {
    auto first = Clipboard::open(7);
    ASSERT_TRUE(first.ok()) << first.error().message;
    // Refused even within one process, because a flock belongs to the open file and not to the
    // process.
    auto second = Clipboard::open(8);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().code, kErrorAccessDenied);
    first.value().empty();
    first.value().set_data(CF_HDROP, std::string("a\0b", 3));
    ASSERT_TRUE(first.value().close().ok());
    // Closed: the next one gets in and reads what was put there.
    auto third = Clipboard::open(8);
    // `first` is still in scope here, so it was close() and not the destructor that let the lock
    // go.
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.value().get_data(CF_HDROP), std::string("a\0b", 3));
    EXPECT_EQ(third.value().get_data(CF_UNICODETEXT), std::nullopt);
    // Opened for window 8, yet the owner is still 7: the owner changes with empty(), not with
    // open().
    EXPECT_EQ(third.value().owner(), 7u);
    // Emptying drops every format and makes the opener the owner.
    third.value().empty();
  }
  // `third` was not closed by hand; its destructor at the end of the block wrote the emptied store
  // and released the lock.
  auto fourth = Clipboard::open(kNoWindow);
  ASSERT_TRUE(fourth.ok());
  EXPECT_EQ(fourth.value().get_data(CF_HDROP), std::nullopt);
  EXPECT_EQ(fourth.value().owner(), 8u);
}

TEST(ClipboardTest, PriorityFollowsTheOrderFormatsWereOfferedIn) {
  testing::TestDesktop desktop;
  // The file list stands first here, yet text wins when it was offered first: the order of this
  // list does not count.
  const Uint fileListFirst[] = {CF_HDROP, CF_TEXT};
  struct Case {
    const char* what;
    std::vector<Uint> offered;
    int priority;
  };
  const Case cases[] = {
      {"a file list, then its names as text", {CF_HDROP, CF_TEXT}, static_cast<int>(CF_HDROP)},
      {"text, then a file list", {CF_TEXT, CF_HDROP}, static_cast<int>(CF_TEXT)},
      {"a file list set again keeps its place",
       {CF_TEXT, CF_HDROP, CF_TEXT},
       static_cast<int>(CF_TEXT)},
      {"none of the wanted formats", {CF_UNICODETEXT}, -1},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto writer = Clipboard::open(7);
      ASSERT_TRUE(writer.ok());
      // The cases share one desktop, so this drops what the case before left in the store.
      writer.value().empty();
      for (Uint format : c.offered)
        writer.value().set_data(format, "x");
      ASSERT_TRUE(writer.value().close().ok());
    }
    // Read back by another holder: the order is kept in the store.
    auto reader = Clipboard::open(8);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.value().priority_format(fileListFirst), c.priority);
  }
}

TEST(ClipboardTest, DamagedStoreIsAnErrorNotAnEmptyClipboard) {
  testing::TestDesktop desktop;
  // The last number announces 100 bytes, but five follow.
  std::ofstream(platform::fs::desktop_folder() / "clipboard.data", std::ios::binary)
      << "ATCLIP1" << '\0' << U32(0) << U32(1) << U32(CF_HDROP) << U32(100) << "short";
  auto opened = Clipboard::open(kNoWindow);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, kErrorClipboardIo);
  // The failed open let the lock go again.
  std::filesystem::remove(platform::fs::desktop_folder() / "clipboard.data");
  // A missing store opens without error, so a lock still held by the failed open would be what
  // makes this fail.
  EXPECT_TRUE(Clipboard::open(kNoWindow).ok());
}

TEST(RegisterClipboardFormatTest, OneNumberPerNameRegardlessOfCase) {
  testing::TestDesktop desktop;
  auto effect = register_clipboard_format("Preferred DropEffect");
  auto other = register_clipboard_format("FileNameW");
  auto again = register_clipboard_format("preferred dropeffect");
  ASSERT_TRUE(effect.ok() && other.ok() && again.ok());
  // The exact numbers need a desktop on which no format was registered before.
  EXPECT_EQ(effect.value(), kFirstRegisteredFormat);
  EXPECT_EQ(other.value(), kFirstRegisteredFormat + 1);
  EXPECT_EQ(again.value(), effect.value());
  EXPECT_FALSE(register_clipboard_format("").ok());
  EXPECT_FALSE(register_clipboard_format("two\nlines").ok());
}

TEST(DragQueryFilesTest, Table) {
  struct Case {
    const char* name;
    std::string block;
    bool ok;
    std::vector<std::string> paths;
  };
  // A zero unit ends each path and one more ends the list, so an empty list is a single zero unit.
  // The ANSI bytes CD BC are 图 in GBK and come back as the same text a wide list gives. In the odd
  // byte case half a unit follows the path, which does not count as its end.
  const Case cases[] = {
      {"wide list",
       Header(20, true) + Wide(u"/a/图纸.dwg") + Wide({u"\0", 1}) + Wide(u"/b c") +
           Wide({u"\0\0", 2}),
       true,
       {"/a/图纸.dwg", "/b c"}},
      {"empty list", Header(20, true) + Wide({u"\0", 1}), true, {}},
      {"ANSI list",
       Header(20, false) + "/d/\xCD\xBC.dwg" + std::string(2, '\0'),
       true,
       {"/d/图.dwg"}},
      {"list after a longer header",
       Header(24, true) + U32(0) + Wide(u"/x") + Wide({u"\0\0", 2}),
       true,
       {"/x"}},
      {"no end", Header(20, true) + Wide(u"/a"), false, {}},
      {"odd byte left at the end",
       Header(20, true) + Wide(u"/a") + std::string(1, '\0'),
       false,
       {}},
      {"offset inside the header", Header(8, true) + Wide({u"\0", 1}), false, {}},
      {"offset past the end", Header(200, true), false, {}},
      {"short header", std::string(10, '\0'), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto paths = drag_query_files(c.block);
    // An ASSERT, so that value() is not asked of a failed result below.
    ASSERT_EQ(paths.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(paths.value(), c.paths);
    }
  }
}

}  // namespace
}  // namespace platform::win
