#include "common/json/json_text.h"

#include <charconv>

namespace {

std::string RealText(double dValue) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, dValue);
  return std::string(buffer, result.ptr);
}

}  // namespace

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
