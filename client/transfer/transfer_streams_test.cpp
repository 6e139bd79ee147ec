/*
 * Checks that received bytes give the same lines however they are cut into blocks, for listings
 * and for control replies, and that a local file reports a failed write or a refused open with its
 * Windows code. The line tests feed a buffer piece by piece and drain it. The file tests use a
 * scratch folder, with a simulated full disk or a child process around the calls that could go
 * wrong.
 */
#include "client/transfer/transfer_streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/transfer/reply_line_buffer.h"
#include "client/transfer/testing/full_disk.h"
#include "platform/fs/test_folder.h"
#include "testkit/bounded_child.h"

namespace nsFTP {
namespace {

// Feeds the bytes in blocks of blockBytes, the last one shorter if need be, and only then reads
// the lines. A block size of 1 makes each CR arrive apart from its LF.
std::vector<std::string> Lines(const std::string& bytes, size_t blockBytes) {
  COutputStream stream;
  for (size_t i = 0; i < bytes.size(); i += blockBytes)
    stream.ReceiveBlock(bytes.data() + i, static_cast<int>(std::min(blockBytes, bytes.size() - i)));
  std::vector<std::string> lines;
  std::string line;
  while (stream.GetNextLine(line))
    lines.push_back(line);
  return lines;
}

TEST(COutputStreamTest, SplitsOnAnyLineEndAndKeepsAnUnterminatedLastLine) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF only", "a\nb\n", {"a", "b"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"empty line kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (size_t block : {size_t{1}, size_t{3}, size_t{2048}})
      EXPECT_EQ(Lines(c.bytes, block), c.lines);
  }
}

// In the second name 0xD6 opens a two-byte UTF-8 sequence, but 0xD0 is no continuation byte, so
// that line falls back to code page 936. The first line stays UTF-8 because each line is judged by
// itself.
TEST(COutputStreamTest, ListingBytesAreReadAsUtf8AndCodePage936AsAFallback) {
  // "中文.dwg" in UTF-8, then in code page 936 (which is not UTF-8). Short names in code
  // page 936 can also be valid UTF-8 and are then read as such: commands speak UTF-8.
  EXPECT_THAT(Lines("\xE4\xB8\xAD\xE6\x96\x87.dwg\r\n\xD6\xD0\xCE\xC4.dwg\r\n", 2048),
              ::testing::ElementsAre("中文.dwg", "中文.dwg"));
}

TEST(CReplyLineBufferTest, KeepsAPieceWithoutLineEndUntilTheRestArrives) {
  CReplyLineBuffer buffer;
  std::string line;
  buffer.Append("220 Rea");
  EXPECT_FALSE(buffer.TakeLine(line));
  // The piece ends between CR and LF, so "331 x" must not come out until the LF is appended.
  buffer.Append(std::string("dy.\r\n331 x\r", 11));
  ASSERT_TRUE(buffer.TakeLine(line));
  EXPECT_EQ(line, "220 Ready.");
  EXPECT_FALSE(buffer.TakeLine(line));
  buffer.Append("\n");
  ASSERT_TRUE(buffer.TakeLine(line));
  EXPECT_EQ(line, "331 x");
  buffer.Append("421 closing");
  EXPECT_FALSE(buffer.TakeLine(line));
  ASSERT_TRUE(buffer.TakeRest(line));
  EXPECT_EQ(line, "421 closing");
  EXPECT_FALSE(buffer.TakeRest(line));
}

TEST(CReplyLineBufferTest, ALineWithoutEndIsCutAtTheLimit) {
  CReplyLineBuffer buffer;
  // The first kMaxReplyLineBytes bytes come out as a line; the 10 left over are below the limit
  // and have no end, so the next TakeLine is false.
  buffer.Append(std::string(kMaxReplyLineBytes + 10, 'x'));
  std::string line;
  ASSERT_TRUE(buffer.TakeLine(line));
  EXPECT_EQ(line.size(), kMaxReplyLineBytes);
  EXPECT_FALSE(buffer.TakeLine(line));
}

// The cut does not depend on how the bytes arrive: with its CR LF in the same receive, a long
// line was handed out whole.
TEST(CReplyLineBufferTest, ALongLineIsCutTheSameWhetherItsEndCameWithItOrNot) {
  // The code and its space take 4 bytes of the limit, so the first cut holds 4 fewer x than were
  // sent, and those 4 come out as a line of their own, ended by the CR LF.
  const std::string bytes = "220 " + std::string(kMaxReplyLineBytes, 'x') + "\r\n221 Bye\r\n";
  for (size_t piece : {bytes.size(), size_t{1}, size_t{100}}) {
    SCOPED_TRACE(piece);
    CReplyLineBuffer buffer;
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      buffer.Append(bytes.substr(at, piece));
      while (buffer.TakeLine(line))
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"220 " + std::string(kMaxReplyLineBytes - 4, 'x'),
                                               "xxxx", "221 Bye"}));
  }
}

TEST(CFileTest, AFullDiskFailsTheBlockWithTheSystemText) {
  platform::fs::ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "copy.dwg";
  testing::FullDiskAfter full(4096);
  CFile file;
  ASSERT_TRUE(file.Open(path, "wb"));
  EXPECT_FALSE(file.LastError().has_value());
  std::string block(1 << 16, 'x');
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i)
    ok = file.ReceiveBlock(block.data(), static_cast<int>(block.size()));
  // Four blocks of 64 KiB are exactly the file's 256 KiB buffer, so every block may be accepted
  // and the failure show only when Close writes them out.
  if (ok)
    ok = file.Close();
  EXPECT_FALSE(ok);
  EXPECT_EQ(file.ErrorText(), "磁盘空间不足。");
  ASSERT_TRUE(file.LastError().has_value());
  EXPECT_EQ(file.LastError()->code, 112);  // ERROR_DISK_FULL
  // Opening again starts without a failure.
  ASSERT_TRUE(file.Open(path, "wb"));
  EXPECT_FALSE(file.LastError().has_value());
  EXPECT_EQ(file.ErrorText(), "");
}

// A FIFO or a device under the copy's name is refused at once, for reading and writing:
// an upload or download never waits on it.
TEST(CFileTest, AFifoOrADeviceIsRefusedAtOnce) {
  platform::fs::ScratchFolder folder;
  const std::filesystem::path fifo = folder.path() / "plan.dwg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int code = testkit::RunInBoundedChild([&] {
    // Numbers the tries so that the exit code names the one that failed: 1 to 3 are the FIFO with
    // rb, wb and ab, 4 to 6 the device, so 5 is /dev/zero opened with wb.
    int step = 0;
    for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero")})
      for (const char* mode : {"rb", "wb", "ab"}) {
        ++step;
        CFile file;
        if (file.Open(path, mode) || !file.LastError() || file.LastError()->code != 5)
          return step;  // ERROR_ACCESS_DENIED
      }
    return 0;
  });
  EXPECT_EQ(code, 0) << "the open that was taken, or that hung (-1)";
}

}  // namespace
}  // namespace nsFTP
