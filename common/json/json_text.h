// The shared layer over jsoncpp through which the system reads and writes the JSON of
// the platform's pages and web API: texts read with fixed defaults, values written as
// compact text. The client and the browser control both read through it.
//
// JSON in memory holds UTF-8 texts, jsoncpp's own form: texts are parsed from UTF-8 and
// written as UTF-8, so no character is lost on the way (a pass through the ANSI code page
// would lose every character outside it and could read a GBK trail byte 0x5C as "\").
// None of these functions throws.
// Thread: any.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

// True only when `strText` parses and is a JSON object or null; `jsonValue` then holds
// it. On false `jsonValue` is null.
bool ParseJsonText(const std::string& strText, Json::Value& jsonValue);

// The value in compact form followed by "\n" (the form of jsoncpp's fast writer), with
// texts as UTF-8 rather than \u escapes.
void WriteJsonText(const Json::Value& jsonValue, std::string& strText);

// Appends `strText` as WriteJsonText writes a text: in quotes, with '"', '\\' and the
// control characters escaped and every other byte as it stands. For replies written
// straight to their text, without a tree of values.
void AppendJsonString(std::string& strOut, std::string_view strText);

// The member `strKey` of an object as text: a text as it stands, a boolean as "true" or
// "false", a number as its decimal text; "" for a missing or null member, an array, an
// object, or when `jsonValue` is not an object.
std::string GetJsonString(const Json::Value& jsonValue, const std::string& strKey);

// The member `strKey` of an object as a 32-bit number: integers as they are, true as 1,
// reals truncated toward zero, a text by its leading decimal integer (blanks skipped,
// optional sign). 0 for anything else, and for a number outside the 32-bit range.
int32_t GetJsonInt(const Json::Value& jsonValue, const std::string& strKey);

// The member `strKey`, or nullptr when `jsonValue` is not an object or has no such member.
const Json::Value* FindJsonMember(const Json::Value& jsonValue, const std::string& strKey);
