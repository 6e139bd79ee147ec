/*
 * Wraps jsoncpp so that callers get plain values instead of exceptions. ParseJsonText yields an
 * object or null; the getters find a member through FindJsonMember and convert it by its stored
 * type, falling back to empty text or 0. Output takes one of two paths: WriteJsonText prints a
 * tree of values, while AppendJsonString escapes a single text straight into a string.
 */
#include "common/json/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale. That text has at most 24 characters, so the buffer is large enough.
std::string RealText(double dValue) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, dValue);
  return std::string(buffer, result.ptr);
}

// The limits are 64 bits wide so that values are compared before they are narrowed.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// The leading decimal integer of a text, as the C runtime's atoi reads it, or 0 when
// there is none or it does not fit in 32 bits.
int32_t LeadingInteger(const std::string& strText) {
  size_t pos = 0;
  // The range from tab to carriage return also covers line feed, vertical tab and form feed.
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
    // One more than the maximum is let through because with a minus sign it is the valid
    // -2147483648; without the sign the last check turns it into 0. Leaving the loop here also
    // keeps a long row of digits from overflowing the 64-bit value.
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

void AppendJsonString(std::string& strOut, std::string_view strText) {
  static constexpr char kHex[] = "0123456789abcdef";
  strOut += '"';
  // Start of the run of plain bytes not yet appended. Runs are copied whole: for a"b the quote at
  // index 1 first appends a, moves this to 2, and the append after the loop adds b.
  size_t plainFrom = 0;
  for (size_t i = 0; i < strText.size(); ++i) {
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and taken for a control
    // character.
    const unsigned char c = static_cast<unsigned char>(strText[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    strOut.append(strText.data() + plainFrom, i - plainFrom);
    plainFrom = i + 1;
    switch (c) {
      case '"':
        strOut += "\\\"";
        break;
      case '\\':
        strOut += "\\\\";
        break;
      case '\b':
        strOut += "\\b";
        break;
      case '\f':
        strOut += "\\f";
        break;
      case '\n':
        strOut += "\\n";
        break;
      case '\r':
        strOut += "\\r";
        break;
      case '\t':
        strOut += "\\t";
        break;
      default:
        strOut += "\\u00";
        strOut += kHex[c >> 4];
        strOut += kHex[c & 0xF];
        break;
    }
  }
  strOut.append(strText.data() + plainFrom, strText.size() - plainFrom);
  strOut += '"';
}

const Json::Value* FindJsonMember(const Json::Value& jsonValue, const std::string& strKey) {
  if (!jsonValue.isObject())
    return nullptr;
  // The key is passed with its end, so a zero byte inside it does not cut it short.
  return jsonValue.find(strKey.data(), strKey.data() + strKey.size());
}

bool ParseJsonText(const std::string& strText, Json::Value& jsonValue) {
  try {
    Json::Reader reader;
    // The last argument tells the reader not to collect comments. An array or a bare number parses
    // but is still refused.
    if (reader.parse(strText, jsonValue, false) && (jsonValue.isObject() || jsonValue.isNull()))
      return true;
  } catch (const std::exception&) {
    // The reader throws on nesting deeper than its stack limit: not a usable text.
  }
  // A failed parse may have left part of a value behind, and a refused array would still be in
  // place.
  jsonValue = Json::Value();
  return false;
}

void WriteJsonText(const Json::Value& jsonValue, std::string& strText) {
  // The settings of the fast writer's output, with texts kept as UTF-8.
  Json::StreamWriterBuilder builder;
  // With no indentation the writer puts everything on one line.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  strText = Json::writeString(builder, jsonValue);
  strText += '\n';
}

std::string GetJsonString(const Json::Value& jsonValue, const std::string& strKey) {
  const Json::Value* member = FindJsonMember(jsonValue, strKey);
  if (member == nullptr)
    return {};
  switch (member->type()) {
    case Json::stringValue:
      return member->asString();
    case Json::booleanValue:
      return member->asBool() ? "true" : "false";
    case Json::intValue:
      return std::to_string(member->asLargestInt());
    case Json::uintValue:
      return std::to_string(member->asLargestUInt());
    case Json::realValue:
      return RealText(member->asDouble());
    default:
      return {};
  }
}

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
      // Compared as unsigned, because a cast to a signed type first could turn a huge value
      // negative.
      return value > static_cast<uint64_t>(kIntMax) ? 0 : static_cast<int32_t>(value);
    }
    case Json::realValue: {
      // Truncating before the range check keeps 2147483647.9 as 2147483647 instead of rejecting
      // it.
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
