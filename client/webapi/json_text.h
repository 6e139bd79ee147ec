// The client's JSON helpers: the shared ones (common/json/json_text.h) and the client's
// lenient number reading.
// Thread: any.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "common/json/json_text.h"

// The member `strKey` of an object as a 32-bit number: integers as they are, true as 1,
// reals truncated toward zero, a text by its leading decimal integer (blanks skipped,
// optional sign). 0 for anything else, and for a number outside the 32-bit range.
int32_t GetJsonInt(const Json::Value& jsonValue, const std::string& strKey);
