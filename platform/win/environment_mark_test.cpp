#include "platform/win/environment_mark.h"

#include <stdlib.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace platform::win::detail {
namespace {

// Each way a program changes its environment is seen; a look without a change is not.
TEST(EnvironmentMarkTest, EveryChangeOfAVariableIsSeenAndNoneOtherwise) {
  ::setenv("ATELION_MARK_A", "1", 1);
  ::setenv("ATELION_MARK_B", "2", 1);
  static char put_text[] = "ATELION_MARK_C=put";
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a new variable", [] { ::setenv("ATELION_MARK_NEW", "x", 1); }},
      {"a changed value", [] { ::setenv("ATELION_MARK_A", "changed", 1); }},
      {"a value set back to an earlier one", [] { ::setenv("ATELION_MARK_A", "1", 1); }},
      {"a removed variable", [] { ::unsetenv("ATELION_MARK_NEW"); }},
      {"a removed variable before others", [] { ::unsetenv("ATELION_MARK_A"); }},
      {"a put text", [] { ::putenv(put_text); }},
      {"a removed and a new one at once",
       [] {
         ::unsetenv("ATELION_MARK_B");
         ::setenv("ATELION_MARK_D", "2", 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EnvironmentMark mark = EnvironmentMark::now();
    EXPECT_TRUE(mark.unchanged());
    c.change();
    EXPECT_FALSE(mark.unchanged());
    EXPECT_TRUE(EnvironmentMark::now().unchanged());
  }
  for (const char* name : {"ATELION_MARK_A", "ATELION_MARK_B", "ATELION_MARK_C", "ATELION_MARK_D"})
    ::unsetenv(name);
}

}  // namespace
}  // namespace platform::win::detail
