/*
 * Builds the values that cross the bridge and turns them into JSON objects and back. The factories
 * set the type and the one field that goes with it; strings and JSON texts share a field, so the
 * type decides which accessor gives it out. Writing puts a single key on the wire, named for the
 * type, and reading picks the type by that key and checks what it holds.
 */
#include "platform/web/value.h"

#include "platform/web/devtools_pipe.h"

namespace platform::web {
namespace {
// as_string and as_json return references, so their empty answer needs an object that outlives the
// call.
const std::string kEmpty;
}

Value Value::null() {
  Value v;
  v.type_ = Type::kNull;
  return v;
}
Value Value::boolean(bool b) {
  Value v;
  v.type_ = Type::kBool;
  v.bool_ = b;
  return v;
}
Value Value::integer(std::int32_t i) {
  Value v;
  v.type_ = Type::kInt;
  v.int_ = i;
  return v;
}
Value Value::number(double d) {
  Value v;
  v.type_ = Type::kDouble;
  v.double_ = d;
  return v;
}
Value Value::string(std::string s) {
  Value v;
  v.type_ = Type::kString;
  v.text_ = std::move(s);
  return v;
}
Value Value::object_json(std::string json) {
  Value v;
  v.type_ = Type::kObject;
  v.text_ = std::move(json);
  return v;
}

const std::string& Value::as_string() const {
  return type_ == Type::kString ? text_ : kEmpty;
}
const std::string& Value::as_json() const {
  return type_ == Type::kObject ? text_ : kEmpty;
}

Json::Value Value::to_wire() const {
  Json::Value wire(Json::objectValue);
  switch (type_) {
    case Type::kUndefined:
      wire["u"] = 1;
      break;
    case Type::kNull:
      wire["n"] = 1;
      break;
    case Type::kBool:
      wire["b"] = bool_;
      break;
    case Type::kInt:
      wire["i"] = int_;
      break;
    case Type::kDouble:
      wire["d"] = double_;
      break;
    case Type::kString:
      wire["s"] = text_;
      break;
    case Type::kObject: {
      Json::Value parsed;
      // object_json takes any text unchecked, so text that does not parse shows up only here, and
      // it travels as null.
      if (parse_json(text_, &parsed))
        wire["o"] = parsed;
      else
        wire["n"] = 1;
      break;
    }
  }
  return wire;
}

// A key whose value has the wrong type is passed over, and with no other key fitting the result is
// undefined: {"i":2147483648} does not fit 32 bits and ends so. "u" needs no test of its own, as
// it reaches the same last line. For "n" the key alone counts, whatever its value.
Value Value::from_wire(const Json::Value& wire) {
  if (!wire.isObject())
    return Value();
  if (wire.isMember("n"))
    return null();
  if (wire.isMember("b") && wire["b"].isBool())
    return boolean(wire["b"].asBool());
  if (wire.isMember("i") && wire["i"].isInt())
    return integer(wire["i"].asInt());
  if (wire.isMember("d") && wire["d"].isNumeric())
    return number(wire["d"].asDouble());
  if (wire.isMember("s") && wire["s"].isString())
    return string(wire["s"].asString());
  if (wire.isMember("o"))
    return object_json(to_json(wire["o"]));
  return Value();
}

}  // namespace platform::web
