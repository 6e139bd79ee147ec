// Linked into every test program: tells the scripted user (platform/ui/users) whether the
// running test has failed a check that ended the code it was in, such as an ASSERT inside a
// dialog's script.
#include <gtest/gtest.h>

extern "C" bool atelion_test_failed_fatally() {
  return ::testing::Test::HasFatalFailure();
}
