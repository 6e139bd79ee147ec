// The shared layer over jsoncpp through which the client reads and writes the JSON of
// the platform's pages and web API: members read as text or number with fixed
// defaults, values written as compact text.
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

// True only when `strText` parses and is a JSON object or null; `jsonValue` then holds
// it. On false `jsonValue` is null.
bool ParseJsonText(const std::string& strText, Json::Value& jsonValue);

// The value in compact form followed by "\n" (the form of jsoncpp's fast writer), with
// texts as UTF-8 rather than \u escapes.
void WriteJsonText(const Json::Value& jsonValue, std::string& strText);

// The member `strKey` of an object as text: a text as it stands, a boolean as "true" or
// "false", a number as its decimal text; "" for a missing or null member, an array, an
// object, or when `jsonValue` is not an object.
std::string GetJsonString(const Json::Value& jsonValue, const std::string& strKey);

// The member `strKey` of an object as a 32-bit number: integers as they are, true as 1,
// reals truncated toward zero, a text by its leading decimal integer (blanks skipped,
// optional sign). 0 for anything else, and for a number outside the 32-bit range.
int32_t GetJsonInt(const Json::Value& jsonValue, const std::string& strKey);
