#include "common/json/json_text.h"

#include <charconv>

namespace {

std::string RealText(double dValue) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, dValue);
  return std::string(buffer, result.ptr);
}

}  // namespace

void AppendJsonString(std::string& strOut, std::string_view strText) {
  static constexpr char kHex[] = "0123456789abcdef";
  strOut += '"';
  size_t plainFrom = 0;
  for (size_t i = 0; i < strText.size(); ++i) {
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
  return jsonValue.find(strKey.data(), strKey.data() + strKey.size());
}

bool ParseJsonText(const std::string& strText, Json::Value& jsonValue) {
  try {
    Json::Reader reader;
    if (reader.parse(strText, jsonValue, false) && (jsonValue.isObject() || jsonValue.isNull()))
      return true;
  } catch (const std::exception&) {
    // The reader throws on nesting deeper than its stack limit: not a usable text.
  }
  jsonValue = Json::Value();
  return false;
}

void WriteJsonText(const Json::Value& jsonValue, std::string& strText) {
  // The settings of the fast writer's output, with texts kept as UTF-8.
  Json::StreamWriterBuilder builder;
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
