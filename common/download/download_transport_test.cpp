// The download loop against the test platform over loopback: what it leaves on disk when
// the body is whole, stopped or refused, and what killed downloads left beside the target.
#include "common/download/download_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/test_folder.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
using platform::fs::read_test_file;
using platform::fs::write_test_file;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

std::vector<std::string> FolderNames(const stdfs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 11 + i / 1000) & 0xFF);
  return bytes;
}

// Records the totals it is told and stops after `stopAfter` blocks (0: never).
class CRecordingView : public CDownloadView {
 public:
  explicit CRecordingView(int stopAfter = 0) : m_nStopAfter(stopAfter) {}
  void OnBlockWritten(std::int64_t done) override { m_totals.push_back(done); }
  bool IsStopped() const override {
    return m_nStopAfter > 0 && static_cast<int>(m_totals.size()) >= m_nStopAfter;
  }
  std::vector<std::int64_t> m_totals;

 private:
  int m_nStopAfter;
};

class DownloadTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PlatformServer::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    m_server.emplace(std::move(started).value());
    m_target = m_folder / "plan.dwg";
    write_test_file(m_target, "the user's copy");
  }
  void Serve(const std::string& path, const Reply& reply) {
    ASSERT_TRUE(m_server->set_reply("GET", path, reply).ok());
  }

  platform::fs::TestFolder m_folder;
  stdfs::path m_target;
  std::optional<PlatformServer> m_server;
};

TEST_F(DownloadTransportTest, AWholeBodyReplacesTheCopyAndAnAbandonedFileBesideItGoes) {
  // What a download killed before its rename left: a hidden file no writer holds.
  const stdfs::path abandoned = m_folder / ".plan.dwg.~00000000abcd";
  write_test_file(abandoned, "half a drawing");
  const std::string body = Pattern(3000);
  Reply reply;
  reply.body = body;
  Serve("/plan.dwg", reply);
  CDownloadTransport transport("DownloadTest");
  ASSERT_TRUE(transport.Open(m_server->url("/plan.dwg"))) << transport.Reason();
  EXPECT_EQ(transport.Length(), 3000);
  CRecordingView view;
  EXPECT_EQ(transport.ReceiveInto(m_target, view), EDownloadEnd::kComplete) << transport.Reason();
  EXPECT_EQ(read_test_file(m_target), body);
  EXPECT_EQ(view.m_totals, (std::vector<std::int64_t>{1024, 2048, 3000}));
  EXPECT_EQ(FolderNames(m_folder.path()), std::vector<std::string>{"plan.dwg"});
  auto requests = m_server->requests();
  ASSERT_TRUE(requests.ok());
  EXPECT_EQ(requests.value().back().header("User-Agent"), "DownloadTest");
}

// A large body taken from the transport in chunks: the file holds every byte in order, and
// the view hears of blocks of at most kDownloadBlockBytes that add up to the length, also
// where a chunk ends inside a block.
TEST_F(DownloadTransportTest, ALargeBodyIsWrittenWholeAndToldInBlocks) {
  for (int chunkBytes : {0, 700 * 1024 + 1}) {
    SCOPED_TRACE(chunkBytes);
    const std::string body = Pattern(2 * 1024 * 1024 + 77);
    Reply reply;
    reply.body = body;
    reply.chunk_bytes = chunkBytes;
    reply.chunk_delay_ms = chunkBytes ? 5 : 0;
    Serve("/plan.dwg", reply);
    CDownloadTransport transport("DownloadTest");
    ASSERT_TRUE(transport.Open(m_server->url("/plan.dwg"))) << transport.Reason();
    CRecordingView view;
    EXPECT_EQ(transport.ReceiveInto(m_target, view), EDownloadEnd::kComplete) << transport.Reason();
    EXPECT_TRUE(read_test_file(m_target) == body);
    ASSERT_FALSE(view.m_totals.empty());
    EXPECT_EQ(view.m_totals.back(), static_cast<std::int64_t>(body.size()));
    std::int64_t before = 0;
    for (std::int64_t total : view.m_totals) {
      EXPECT_GT(total, before);
      EXPECT_LE(total - before, static_cast<std::int64_t>(kDownloadBlockBytes));
      before = total;
    }
  }
}

TEST_F(DownloadTransportTest, AStopOrARefusedBodyKeepsTheCopyAndLeavesNothingBeside) {
  struct Case {
    const char* name;
    Reply reply;
    int stopAfter;
    EDownloadEnd end;
  };
  Reply slow;
  slow.body = Pattern(64 * 1024);
  slow.chunk_bytes = 8 * 1024;
  slow.chunk_delay_ms = 20;
  // A chunked body says nothing of the Content-Length beside it: it may run past it.
  Reply overrun;
  const std::string chunk = Pattern(4096);
  overrun.headers = {{"Content-Length", "100"}, {"Transfer-Encoding", "chunked"}};
  overrun.body = "1000\r\n" + chunk + "\r\n0\r\n\r\n";
  Reply errorPage;
  errorPage.body = "=ERROR42 the store refused";
  const Case cases[] = {
      {"stopped", slow, 3, EDownloadEnd::kStopped},
      {"a body past its length", overrun, 0, EDownloadEnd::kFetchFailed},
      {"an error page", errorPage, 0, EDownloadEnd::kErrorPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("/plan.dwg", c.reply);
    CDownloadTransport transport("DownloadTest");
    ASSERT_TRUE(transport.Open(m_server->url("/plan.dwg"))) << transport.Reason();
    CRecordingView view(c.stopAfter);
    EXPECT_EQ(transport.ReceiveInto(m_target, view), c.end) << transport.Reason();
    EXPECT_EQ(read_test_file(m_target), "the user's copy");
    EXPECT_EQ(FolderNames(m_folder.path()), std::vector<std::string>{"plan.dwg"});
  }
}

}  // namespace
