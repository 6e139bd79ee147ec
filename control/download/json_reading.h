// The control's reading of the JSON its page passes to the file extension: the shared
// helpers (common/json/json_text.h) and the control's own number reading.
// Thread: any.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "common/json/json_text.h"

namespace control {

// The integer member `strKey` of an object: a whole number in the 32-bit range as it is;
// 0 for a missing or null member, for a text (its digits are not read), for any other
// kind and for a number outside the range. Never throws: the page's input reaches it on
// the engine's renderer thread, inside the host.
int32_t GetJsonInt(const Json::Value& jsonValue, const std::string& strKey);

}  // namespace control
