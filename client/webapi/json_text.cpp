/*
 * Turns a JSON member of any type into a 32-bit number. GetJsonInt finds the member and branches
 * on its type; the integer and real branches test the range in a wider type before narrowing, and
 * texts go through LeadingInteger. A result of 0 covers a missing member, an unconvertible one and
 * an out-of-range one alike, so callers cannot tell these from a real 0.
 */
#include "client/webapi/json_text.h"

#include <cmath>
#include <limits>

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// The leading decimal integer of a text, as the C runtime's atoi reads it, or 0 when
// there is none or it does not fit in 32 bits.
int32_t LeadingInteger(const std::string& strText) {
  size_t pos = 0;
  while (pos < strText.size() &&
         (strText[pos] == ' ' || (strText[pos] >= '\t' && strText[pos] <= '\r')))
    ++pos;
  bool negative = false;
  if (pos < strText.size() && (strText[pos] == '+' || strText[pos] == '-')) {
    negative = strText[pos] == '-';
    ++pos;
  }
  int64_t value = 0;
  for (; pos < strText.size() && strText[pos] >= '0' && strText[pos] <= '9'; ++pos) {
    value = value * 10 + (strText[pos] - '0');
    // One past the maximum still gets through, because the digits of -2147483648 are read before
    // the sign is applied; +2147483648 falls to the range test below. Returning here also keeps a
    // long run of digits from overflowing the 64-bit value.
    if (value > kIntMax + 1)
      return 0;
  }
  if (negative)
    value = -value;
  if (value < kIntMin || value > kIntMax)
    return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t GetJsonInt(const Json::Value& jsonValue, const std::string& strKey) {
  const Json::Value* member = FindJsonMember(jsonValue, strKey);
  if (member == nullptr)
    return 0;
  switch (member->type()) {
    case Json::intValue: {
      int64_t value = member->asLargestInt();
      return value < kIntMin || value > kIntMax ? 0 : static_cast<int32_t>(value);
    }
    case Json::uintValue: {
      uint64_t value = member->asLargestUInt();
      return value > static_cast<uint64_t>(kIntMax) ? 0 : static_cast<int32_t>(value);
    }
    case Json::realValue: {
      // Truncating before the test lets 2147483647.9 through as 2147483647. The test has to come
      // before the cast, which is undefined for a double such as 1e20.
      double value = std::trunc(member->asDouble());
      return value < static_cast<double>(kIntMin) || value > static_cast<double>(kIntMax)
                 ? 0
                 : static_cast<int32_t>(value);
    }
    case Json::booleanValue:
      return member->asBool() ? 1 : 0;
    case Json::stringValue:
      return LeadingInteger(member->asString());
    default:
      return 0;
  }
}
