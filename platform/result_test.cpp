/*
 * Checks three rules of Result: an error code counts only within its domain, the propagation
 * macros hand the first error to the caller, and reading the wrong side of a Result aborts.
 * parse_digit makes the errors, and check_digit and sum_of_digits pass them on through the macros,
 * so the later tests need no real failure from the system.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/cad/base/status.h"
#include "platform/fs/win_error.h"

namespace platform {
namespace {

TEST(ErrorTest, TheDomainTellsEqualNumbersApart) {
  const Error cad{cad::kStatusHandleNotFound, "no object has that handle"};
  const Error windows = fs::windows_error(fs::ERROR_INVALID_PARAMETER);
  // Were the numbers different, the EXPECT_FALSE lines below would pass on the number alone and
  // prove nothing about the domain.
  ASSERT_EQ(cad.code, windows.code);  // both 87
  EXPECT_TRUE(cad.is(cad::kStatusHandleNotFound));
  EXPECT_FALSE(cad.is(fs::ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(windows.is(fs::ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(windows.is(cad::kStatusHandleNotFound));
  // Context added to a cause keeps what it is.
  const Error told{cad, "drawing.dwg: " + cad.message};
  EXPECT_TRUE(told.is(cad::kStatusHandleNotFound));
}

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9')
    return Error{fs::ERROR_INVALID_PARAMETER, std::string("not a digit: ") + c};
  return c - '0';
}

Result<void> check_digit(char c) {
  // The digit is dropped here; only an error crosses from Result<int> to Result<void>.
  ATELION_RETURN_IF_ERROR(parse_digit(c));
  return Success{};
}

Result<int> sum_of_digits(const std::string& text, int* steps) {
  int sum = 0;
  for (char c : text) {
    ATELION_ASSIGN_OR_RETURN(const int digit, parse_digit(c));
    // Counted after the macro, so a failing character adds nothing: "1x3" leaves 1.
    ++*steps;
    sum += digit;
  }
  return sum;
}

TEST(ResultTest, PropagationReturnsTheFirstErrorAndGoesNoFurther) {
  int steps = 0;
  Result<int> good = sum_of_digits("123", &steps);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), 6);
  EXPECT_EQ(steps, 3);

  steps = 0;
  Result<int> bad = sum_of_digits("1x3", &steps);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "not a digit: x");
  EXPECT_EQ(steps, 1);

  EXPECT_TRUE(check_digit('7').ok());
  EXPECT_TRUE(check_digit('a').error().is(fs::ERROR_INVALID_PARAMETER));
}

// The test build aborts on a misused Result, so that no catch-all around a command can
// turn the programming error into a message.
TEST(ResultDeathTest, MisuseAborts) {
  // This style runs the dying statement in a freshly started copy of the test program, not just a
  // fork, which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Misuse {
    const char* name;
    std::function<void()> misuse;
    const char* says;
  };
  const Misuse cases[] = {
      {"value of an error",
       [] {
         Result<int> failed = parse_digit('x');
         (void)failed.value();  // the misuse under test
       },
       "Result holds an error: not a digit: x"},
      {"error of a value",
       [] {
         Result<int> worked = parse_digit('1');
         (void)worked.error();  // the misuse under test
       },
       "Result holds a value"},
      {"error of a success",
       [] {
         Result<void> worked = check_digit('1');
         (void)worked.error();  // the misuse under test
       },
       "Result holds no error"},
  };
  for (const Misuse& c : cases) {
    SCOPED_TRACE(c.name);
    // The abort happens in the child process, so the loop goes on; the text is matched as a
    // pattern against the child's stderr.
    EXPECT_DEATH(c.misuse(), c.says);
  }
}

}  // namespace
}  // namespace platform
