/*
 * Runs a table of changes to the process's real environment against EnvironmentMark. Each round
 * restores the same variables, takes a mark that must hold, makes one change that must break it,
 * and then checks that a fresh mark holds again.
 */
#include "platform/win/environment_mark.h"

#include <stdlib.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace platform::win::detail {
namespace {

// Each way a program changes a watched variable is seen, whatever else changes with it
// or before it; a look without a change is not.
TEST(EnvironmentMarkTest, EveryChangeOfAWatchedVariableIsSeen) {
  const std::array<const char*, EnvironmentMark::kMaxNames> watched = {"ATELION_MARK_A",
                                                                       "ATELION_MARK_W"};
  // Static because putenv places this very array in the environment instead of a copy, so it must
  // outlive the call.
  static char put_text[] = "ATELION_MARK_W=put";
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a watched variable changed", [] { ::setenv("ATELION_MARK_A", "changed", 1); }},
      {"set to a value it had before", [] { ::setenv("ATELION_MARK_A", "changed", 1); }},
      {"a watched variable removed", [] { ::unsetenv("ATELION_MARK_A"); }},
      {"a missing watched variable set", [] { ::setenv("ATELION_MARK_W", "w", 1); }},
      {"a watched variable put", [] { ::putenv(put_text); }},
      {"another variable removed before it", [] { ::unsetenv("ATELION_MARK_BEFORE"); }},
      {"the last variable removed and a watched one set",
       [] {
         ::unsetenv("ATELION_MARK_LAST");
         ::setenv("ATELION_MARK_W", "again", 1);
       }},
      {"one removed, a watched one and another set",
       [] {
         ::unsetenv("ATELION_MARK_OTHER");
         ::setenv("ATELION_MARK_W", "once more", 1);
         ::setenv("ATELION_MARK_OTHER", "o", 1);
       }},
  };
  // Every round starts with ATELION_MARK_W missing and ATELION_MARK_A back at "1", so the second
  // case returns to a value that the first one had already set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unsetenv("ATELION_MARK_W");
    ::setenv("ATELION_MARK_BEFORE", "b", 1);
    ::setenv("ATELION_MARK_A", "1", 1);
    ::setenv("ATELION_MARK_OTHER", "o", 1);
    ::setenv("ATELION_MARK_LAST", "l", 1);
    const EnvironmentMark mark = EnvironmentMark::now(watched);
    EXPECT_TRUE(mark.unchanged());
    c.change();
    // Removing one variable and adding another leaves the count as it was; even if the array stays
    // in place, the different last entry gives the change away.
    EXPECT_FALSE(mark.unchanged());
    EXPECT_TRUE(EnvironmentMark::now(watched).unchanged());
  }
  for (const char* name : {"ATELION_MARK_A", "ATELION_MARK_W", "ATELION_MARK_BEFORE",
                           "ATELION_MARK_OTHER", "ATELION_MARK_LAST"})
    ::unsetenv(name);
}

}  // namespace
}  // namespace platform::win::detail
