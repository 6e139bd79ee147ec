/*
 * Checks that nested WaitCursor objects count as one showing: the cursor stays up when the inner
 * holder ends early and goes when the outer one ends.
 */
#include "platform/ui/windows/wait_cursor.h"

#include <gtest/gtest.h>

#include <optional>

namespace platform::ui {
namespace {

TEST(WaitCursorTest, NestedHoldersShowItOnceAndTheLastOneEndsIt) {
  const std::uint64_t before = wait_cursor_show_count();
  EXPECT_FALSE(wait_cursor_shown());
  {
    WaitCursor outer;
    std::optional<WaitCursor> inner;
    inner.emplace();
    inner.reset();
    EXPECT_TRUE(wait_cursor_shown());
  }
  EXPECT_FALSE(wait_cursor_shown());
  EXPECT_EQ(wait_cursor_show_count(), before + 1);
}

}  // namespace
}  // namespace platform::ui
