/*
 * Checks the path and time rules with tables of inputs, each row traced so that a failure names
 * it. Only the time test touches the disk: it gives one file a known time in a fixed time zone and
 * moves the server's text around it.
 */
#include "client/handoff/exchange_rules.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>

#include "client/transfer/oss_file_info.h"
#include "platform/fs/file_info.h"
#include "platform/fs/test_folder.h"

namespace {

TEST(ExchangeRulesTest, MarkupPathsLieBesideTheRemoteFolder) {
  struct Case {
    const char* remote;
    const char* expected;
  } cases[] = {
      {"/项目/图纸/a.dwg", "/项目/图纸/Markup/12_3/a.pdf"},
      {"a.dwg", "/Markup/12_3/a.pdf"},
      {"/a.dwg", "/Markup/12_3/a.pdf"},
      {"", "/Markup/12_3/a.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    // Id 12 and version 3 form the folder "12_3"; the record form below must give the same path.
    EXPECT_EQ(BuildMarkupRemotePath(c.remote, "a.pdf", 12, 3), c.expected);
    OSSFileInfo record;
    record.m_strRemotePath = c.remote;
    record.m_nFileId = 12;
    record.m_nFileVer = 3;
    EXPECT_EQ(BuildRecordMarkupPath(record, "a.pdf"), c.expected);
  }
}

TEST(ExchangeRulesTest, OnlyAPathInsideTheWorkFolderHasAKey) {
  struct Case {
    const char* folder;
    const char* path;
    const char* key;  // nullptr: none
  } cases[] = {
      {"/w/design", "/w/design/项目/a.dwg", "项目/a.dwg"},
      {"/w/design/", "/w/design/a.dwg", "a.dwg"},
      {"/w/Design", "/W/design/a.dwg", "a.dwg"},
      // As many characters as the folder has, but another folder.
      {"/w/design", "/w/designs/a.dwg", nullptr},
      {"/w/design", "/x/design/a.dwg", nullptr},
      {"/w/design", "/w/design", nullptr},
      {"/w/design", "/w/design/", nullptr},
      {"", "/a.dwg", nullptr},
      {"/w/design", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " | " + c.path);
    std::optional<std::string> key = MonitorKeyFromPath(c.folder, c.path);
    // Rows without an expected key hold a null pointer, which must not reach the string
    // comparison.
    if (c.key) {
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(*key, c.key);
    } else {
      // The key is read only when the check fails, which is exactly when it holds a value.
      EXPECT_FALSE(key.has_value()) << *key;
    }
  }
}

TEST(ExchangeRulesTest, ALocalCopyIsOutdatedOnlyWhenItsTimeTextSortsBefore) {
  platform::fs::TestFolder folder;
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  // The zone is now eight hours ahead of UTC, so the local-time text does not depend on the
  // machine's setting.
  const auto path = folder.path() / "a.dwg";
  std::ofstream(path) << "x";
  ASSERT_TRUE(platform::fs::set_last_write_time_text(path, "2024-05-01 10:00:00").ok());
  // The first three rows lie at, one second before and one second after the file's time. In the
  // slash row the fifth character decides: "-" sorts before "/", so the copy is outdated although
  // its clock time is later.
  struct Case {
    const char* server;
    LocalCopyState state;
  } cases[] = {
      {"2024-05-01 10:00:00", LocalCopyState::kUpToDate},
      {"2024-05-01 09:59:59", LocalCopyState::kUpToDate},
      {"2024-05-01 10:00:01", LocalCopyState::kOutdated},
      // Compared as text: a server time in another form counts by its characters.
      {"2024/05/01 09:00:00", LocalCopyState::kOutdated},
      {"", LocalCopyState::kUpToDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    EXPECT_EQ(CompareLocalCopy(path.string(), c.server), c.state);
  }
  // The same empty server time gives kUpToDate for an existing file, so this result comes from the
  // missing file alone.
  EXPECT_EQ(CompareLocalCopy((folder.path() / "missing.dwg").string(), ""),
            LocalCopyState::kMissing);
  EXPECT_EQ(CompareLocalCopy("", ""), LocalCopyState::kMissing);
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
