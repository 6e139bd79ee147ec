// The facade's download over HTTP, into the temporary folder when no local path is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/download/progress_dlg.h"
#include "client/download/testing/progress_fixture.h"
#include "client/fileops/file_client.h"
#include "platform/fs/test_folder.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
using download::testing::CProgressTest;
using download::testing::FolderNames;
using platform::fs::read_test_file;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

class FileClientDownloadTest : public CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    auto server = PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
  }
  void Serve(const std::string& path, const std::string& body) {
    Reply reply;
    reply.body = body;
    ASSERT_TRUE(m_server->set_reply("GET", path, reply).ok());
  }

  std::optional<PlatformServer> m_server;
};

TEST_F(FileClientDownloadTest, WithoutALocalPathMakesATemporaryFile) {
  Serve("/files/plan.dwg", "plan bytes");
  Serve("/get", "no extension");
  CFileClient client;
  client.SetServerFromFileInfo(HttpAddressServer());
  EXPECT_EQ(client.DownloadFile(m_server->url("/files/plan.dwg"), "", ""), 1);
  EXPECT_EQ(client.DownloadFile(m_server->url("/get"), "", ""), 1);
  std::vector<std::string> names = FolderNames(TempProductFolder());
  std::vector<std::string> withData;
  for (const std::string& name : names)
    if (stdfs::file_size(TempProductFolder() + name) > 0)
      withData.push_back(read_test_file(TempProductFolder() + name));
  std::sort(withData.begin(), withData.end());
  EXPECT_EQ(withData, (std::vector<std::string>{"no extension", "plan bytes"}));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) {
                            return n.size() > 8 && n.substr(n.size() - 8) == ".tmp.dwg";
                          }),
            1);
}

}  // namespace
