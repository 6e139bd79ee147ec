// What the JSON helpers' fuzzer checks, over any reply text: ParseJsonText takes only an
// object or null and leaves null when it refuses; every member of every object in it reads
// through GetJsonString and GetJsonInt without a fault, an integer member in the 32-bit range
// reads as itself and a text of a few digits as their number; the value written by
// WriteJsonText parses to the same value and writes the same text again.
// Returns what was broken, empty when nothing was.
#pragma once

#include <string>
#include <string_view>

#include "common/json/json_text.h"

namespace webapi::fuzz {

// Objects nested deeper than this are not walked (the reader has its own depth limit).
inline constexpr int kWalkedDepthLimit = 64;

inline bool is_short_decimal(const std::string& text) {
  size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
  return digits > 0 && digits <= 9 &&
         text.find_first_not_of("0123456789", text.size() - digits) == std::string::npos;
}

inline std::string check_members(const Json::Value& value, int depth) {
  if (depth > kWalkedDepthLimit)
    return {};
  if (value.isArray()) {
    for (const Json::Value& item : value) {
      if (std::string problem = check_members(item, depth + 1); !problem.empty())
        return problem;
    }
    return {};
  }
  if (!value.isObject())
    return {};
  for (const std::string& name : value.getMemberNames()) {
    const Json::Value& member = value[name];
    std::string text = GetJsonString(value, name);
    int32_t number = GetJsonInt(value, name);
    if (member.isString() && text != member.asString())
      return "the text member \"" + name + "\" reads as another text";
    if (member.isIntegral() && !member.isBool() && member.isInt() && number != member.asInt())
      return "the integer member \"" + name + "\" reads as another number";
    if (member.isString() && is_short_decimal(member.asString()) &&
        number != std::stoi(member.asString()))
      return "the number text \"" + name + "\" reads as another number";
    if (std::string problem = check_members(member, depth + 1); !problem.empty())
      return problem;
  }
  // A missing member reads as nothing (the reply may hold any name, so the one looked up is
  // made to be absent).
  std::string absent = "\x01missing";
  while (value.isMember(absent))
    absent += '\x01';
  if (!GetJsonString(value, absent).empty() || GetJsonInt(value, absent) != 0)
    return "a missing member reads as something";
  return {};
}

inline std::string check_json_reply(std::string_view reply) {
  Json::Value value;
  if (!ParseJsonText(std::string(reply), value)) {
    if (!value.isNull())
      return "a refused text leaves a value";
    return {};
  }
  if (!value.isObject() && !value.isNull())
    return "a text that is no object was taken";
  if (std::string problem = check_members(value, 0); !problem.empty())
    return problem;
  std::string written;
  WriteJsonText(value, written);
  Json::Value again;
  if (!ParseJsonText(written, again))
    return "the written text does not parse";
  if (again != value)
    return "the written text parses to another value";
  std::string rewritten;
  WriteJsonText(again, rewritten);
  if (rewritten != written)
    return "the value writes another text the second time";
  return {};
}

}  // namespace webapi::fuzz
