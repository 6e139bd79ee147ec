/*
 * Runs a dispatch table of two methods and one property through name lookup, accepted calls,
 * refused calls and a member that fails. The fixture builds the table anew for each test, and the
 * members write to its counter and stored value. A test can therefore tell a call refused by the
 * table from one that reached a member. Calls go straight to the table, with no object or
 * apartment around it.
 */
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

namespace platform::com {
namespace {

// A table whose members record that they ran: a refused call must never reach one.
class DispatchTableTest : public ::testing::Test {
 protected:
  // The members capture the fixture and use runs_ and skin_, which are declared below and set
  // after the table is built. That order holds because building the table only stores the
  // functions; they run later, from a test body.
  DispatchTable table_{{
      DispatchMember::make_method(
          "OpenFile", 8, {VarType::kBstr, VarType::kI4},
          [this](std::span<const Variant> args) -> Result<Variant> {
            ++runs_;
            // Both arguments shape the answer, so a lost or swapped one would show: "abc" has size
            // 3, and 3 + 4 gives 7.
            return Variant::i4(static_cast<int32_t>(args[0].as_bstr().size()) + args[1].as_i4());
          }),
      DispatchMember::make_method("Refuse", 9, {},
                                  [this](std::span<const Variant>) -> Result<Variant> {
                                    ++runs_;
                                    return com_error(kEFail, "地址无效");
                                  }),
      DispatchMember::make_property(
          "Skin", 10, VarType::kI4, [this]() -> Result<Variant> { return Variant::i4(skin_); },
          [this](const Variant& value) -> Result<void> {
            ++runs_;
            skin_ = value.as_i4();
            return Success{};
          }),
  }};
  int runs_ = 0;
  int skin_ = 1;
};

TEST_F(DispatchTableTest, NamesResolveWithoutRegardToCase) {
  ASSERT_TRUE(table_.id_of_name("openfile").ok());
  EXPECT_EQ(table_.id_of_name("OPENFILE").value(), 8);
  EXPECT_EQ(table_.id_of_name("Missing").error().code, kDispUnknownName);
}

TEST_F(DispatchTableTest, CallsReachTheMemberWithTheirValues) {
  const Variant args[] = {Variant::bstr("abc"), Variant::i4(4)};
  Result<Variant> answer = table_.invoke(8, kDispatchMethod, args, nullptr);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), Variant::i4(7));
  const Variant put[] = {Variant::i4(2)};
  ASSERT_TRUE(table_.invoke(10, kDispatchPropertyPut, put, nullptr).ok());
  // skin_ starts at 1, so reading 2 shows that the put changed it and that the getter reads the
  // same value.
  EXPECT_EQ(table_.invoke(10, kDispatchPropertyGet, {}, nullptr).value(), Variant::i4(2));
}

TEST_F(DispatchTableTest, RefusedCallsNeverReachTheMember) {
  const Variant one_text[] = {Variant::bstr("abc")};
  // Both arguments are wrong here, yet the expected position is 0: the first mismatch is the one
  // reported.
  const Variant swapped[] = {Variant::i4(4), Variant::bstr("abc")};
  const Variant second_wrong[] = {Variant::bstr("abc"), Variant::boolean(true)};
  const Variant text_value[] = {Variant::bstr("2")};
  struct Case {
    const char* name;
    DispId id;
    uint16_t flags;
    std::span<const Variant> args;
    ComError expected;
    unsigned position;  // of the mismatched argument
  };
  // Position 99 marks the cases where no argument is to blame.
  const Case cases[] = {
      {"too few arguments", 8, kDispatchMethod, one_text, kDispBadParamCount, 99},
      {"first argument of the wrong type", 8, kDispatchMethod, swapped, kDispTypeMismatch, 0},
      {"second argument of the wrong type", 8, kDispatchMethod, second_wrong, kDispTypeMismatch, 1},
      {"unknown number", 77, kDispatchMethod, {}, kDispMemberNotFound, 99},
      {"a method got as a property", 8, kDispatchPropertyGet, {}, kDispMemberNotFound, 99},
      {"a property put of the wrong type", 10, kDispatchPropertyPut, text_value, kDispTypeMismatch,
       0},
      {"a property put without a value", 10, kDispatchPropertyPut, {}, kDispBadParamCount, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no case could report as a real position, so finding 99 afterwards shows
    // that invoke left it alone.
    unsigned position = 99;
    Result<Variant> answer = table_.invoke(c.id, c.flags, c.args, &position);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().code, c.expected);
    EXPECT_EQ(answer.error().domain, ErrorDomain::kHresult);
    EXPECT_EQ(position, c.position);
  }
  // Checked once after the loop, so a single member run in any case above fails the test.
  EXPECT_EQ(runs_, 0);
}

TEST_F(DispatchTableTest, AMembersFailureIsAnExceptionWithItsText) {
  Result<Variant> answer = table_.invoke(9, kDispatchMethod, {}, nullptr);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().code, kDispException);
  // The member's own code, kEFail, gives way to kDispException; its text survives behind the
  // member's name.
  EXPECT_EQ(answer.error().message, "Refuse: 地址无效");
}

}  // namespace
}  // namespace platform::com
