#include "client/app/recent_files.h"

#include <gtest/gtest.h>

#include "client/app/atelion_app.h"
#include "platform/registry/registry.h"
#include "platform/win/test_desktop.h"

namespace {

namespace reg = platform::registry;

// The four slots as the framework reads them: a gap stays a gap, a fifth entry is not
// one of them, and a client with no list starts with four empty slots.
TEST(RecentFilesTest, FourEntriesAreReadFromTheApplicationKey) {
  platform::win::testing::TestDesktop desktop;
  EXPECT_EQ(LoadRecentFiles(kAppRegistryKey), RecentFileList{});

  auto key = reg::create_key(reg::Hive::kCurrentUser,
                             std::string("Software\\") + kAppRegistryKey + "\\Recent File List");
  ASSERT_TRUE(key.ok());
  ASSERT_TRUE(key.value().set_string("File1", "D:\\项目\\总图.dwg").ok());
  ASSERT_TRUE(key.value().set_string("File3", "D:\\项目\\说明.docx").ok());
  ASSERT_TRUE(key.value().set_string("File5", "D:\\五.dwg").ok());
  EXPECT_EQ(LoadRecentFiles(kAppRegistryKey),
            (RecentFileList{"D:\\项目\\总图.dwg", "", "D:\\项目\\说明.docx", ""}));
}

}  // namespace
