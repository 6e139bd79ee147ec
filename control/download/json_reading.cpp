#include "control/download/json_reading.h"

#include <cmath>
#include <limits>

namespace control {

int32_t GetJsonInt(const Json::Value& jsonValue, const std::string& strKey) {
  const Json::Value* member = FindJsonMember(jsonValue, strKey);
  if (member == nullptr)
    return 0;
  // The JSON library's own conversion throws for a text and for a number out of range;
  // only what it converts without a throw is read.
  if (member->isInt())
    return member->asInt();
  if (member->isDouble() && member->isConvertibleTo(Json::intValue)) {
    const double value = std::trunc(member->asDouble());
    return value < std::numeric_limits<int32_t>::min() ||
                   value > std::numeric_limits<int32_t>::max()
               ? 0
               : static_cast<int32_t>(value);
  }
  if (member->isBool())
    return member->asBool() ? 1 : 0;
  return 0;
}

}  // namespace control
