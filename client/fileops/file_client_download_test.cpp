// The facade's download over HTTP, into the temporary folder when no local path is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/download/progress_dlg.h"
#include "client/download/testing/served_progress_fixture.h"
#include "client/fileops/file_client.h"
#include "platform/fs/test_folder.h"

namespace {

namespace stdfs = std::filesystem;
using download::testing::FolderNames;
using platform::fs::read_test_file;

using FileClientDownloadTest = download::testing::CServedProgressTest;

// An empty local path makes the download pick its own file in the product's temporary folder, so
// the test finds the results by searching that folder. One address ends in .dwg, the other has no
// extension.
TEST_F(FileClientDownloadTest, WithoutALocalPathMakesATemporaryFile) {
  Serve("/files/plan.dwg", "plan bytes");
  Serve("/get", "no extension");
  CFileClient client;
  client.SetServerFromFileInfo(HttpAddressServer());
  EXPECT_EQ(client.DownloadFile(m_server->url("/files/plan.dwg"), "", ""), 1);
  EXPECT_EQ(client.DownloadFile(m_server->url("/get"), "", ""), 1);
  std::vector<std::string> names = FolderNames(TempProductFolder());
  std::vector<std::string> withData;
  // Files of zero bytes are passed over. The bodies are sorted afterwards, so the folder's order
  // does not matter.
  for (const std::string& name : names)
    if (stdfs::file_size(TempProductFolder() + name) > 0)
      withData.push_back(read_test_file(TempProductFolder() + name));
  std::sort(withData.begin(), withData.end());
  EXPECT_EQ(withData, (std::vector<std::string>{"no extension", "plan bytes"}));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) {
                            // The ending has eight characters; the size check keeps the
                            // subtraction from wrapping on shorter names. One match is expected
                            // from two downloads, so they must not both take this ending.
                            return n.size() > 8 && n.substr(n.size() - 8) == ".tmp.dwg";
                          }),
            1);
}

}  // namespace
