/*
 * Checks the handle index from outside: added handles come back with their serials, a repeat
 * changes nothing, and the null handle is refused. The first test drives growth and probing with
 * patterned handles, the second goes through the empty, reserved and cleared states.
 */
#include "platform/cad/db/handle_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform::cad {
namespace {

TEST(HandleIndexTest, FindsWhatWasAddedAcrossGrowthAndRefusesRepeats) {
  // Runs and strides as files number their handles, and values that share low bits.
  struct Case {
    const char* name;
    std::uint64_t first;
    std::uint64_t stride;
  };
  const Case cases[] = {
      {"a run", 1, 1},
      {"a stride of a page", 0x1000, 0x1000},
      {"high bits only", std::uint64_t{1} << 40, std::uint64_t{1} << 32},
      {"large handles", 0xFFFFFFFFFFFF0000ull, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandleIndex index;
    std::vector<std::uint64_t> handles;
    // 5000 handles take the table from 64 slots to 8192 (4096 * 3 is below 5000 * 4), so early
    // handles are moved several times before the lookups below.
    for (std::uint32_t i = 0; i < 5000; ++i) {
      handles.push_back(c.first + c.stride * i);
      ASSERT_TRUE(index.insert(handles.back(), i + 1));
    }
    EXPECT_EQ(index.size(), handles.size());
    for (std::uint32_t i = 0; i < handles.size(); ++i) {
      EXPECT_EQ(index.find(handles[i]), i + 1);
      EXPECT_FALSE(index.insert(handles[i], 99999)) << "a repeated handle is refused";
      EXPECT_EQ(index.find(handles[i]), i + 1) << "and keeps its object";
    }
    EXPECT_EQ(index.find(c.first + c.stride * 5000), 0u);
    EXPECT_EQ(index.size(), handles.size());
  }
}

TEST(HandleIndexTest, NullHandleIsNeverAnObjectsAndClearEmpties) {
  HandleIndex index;
  EXPECT_EQ(index.find(0), 0u);
  // No table exists yet, so find has to return before it masks with a capacity of 0.
  EXPECT_EQ(index.find(7), 0u) << "an empty index finds nothing";
  EXPECT_FALSE(index.insert(0, 1));
  index.reserve(100000);
  EXPECT_TRUE(index.insert(0x2A, 3));
  EXPECT_EQ(index.find(0), 0u);
  EXPECT_EQ(index.find(0x2A), 3u);
  index.clear();
  EXPECT_EQ(index.find(0x2A), 0u);
  EXPECT_EQ(index.size(), 0u);
  EXPECT_TRUE(index.insert(0x2A, 4));
  EXPECT_EQ(index.find(0x2A), 4u);
}

}  // namespace
}  // namespace platform::cad
