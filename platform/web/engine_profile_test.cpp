/*
 * Checks which folder a claim gets while others are held: the order of the names, the upper limit,
 * the reuse of a freed folder and a cache path with a trailing slash.
 */
#include "platform/web/engine_profile.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/fs/test_folder.h"

namespace platform::web {
namespace {

TEST(EngineProfileTest, EachHolderGetsAFolderNoOtherHolds) {
  fs::ScratchFolder scratch;
  const std::filesystem::path cache = scratch.path() / "Atelion" / "Cache";
  // Keeps the locks alive; without it each profile would end with its turn and the cache path
  // itself would be free again every time.
  std::vector<EngineProfile> held;
  for (int i = 0; i < kEngineProfilesMax; ++i) {
    auto profile = EngineProfile::claim(cache);
    ASSERT_TRUE(profile.ok()) << profile.error().message;
    EXPECT_EQ(profile.value().folder(),
              i == 0 ? cache : std::filesystem::path(cache.string() + "-" + std::to_string(i + 1)));
    EXPECT_TRUE(std::filesystem::is_directory(profile.value().folder()));
    held.push_back(std::move(profile).value());
  }
  EXPECT_FALSE(EngineProfile::claim(cache).ok());
  // A folder given up is the next one taken; the cache path's own comes first.
  held.erase(held.begin() + 2);
  auto third = EngineProfile::claim(cache);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value().folder(), EngineProfile::folder_of(cache, 2));
  held.clear();
  // Index 0 is free again, though `third` still holds index 2. Appending "" adds a trailing slash.
  auto first = EngineProfile::claim(cache / "");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(EngineProfile::folder_of(cache / "", 1), std::filesystem::path(cache.string() + "-2"));
}

}  // namespace
}  // namespace platform::web
