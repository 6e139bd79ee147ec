// Value: what crosses the extension bridge between a page and a native function.
// Pages pass undefined, null, booleans, integers (numbers that are whole and fit 32
// bits), doubles, strings, and objects or arrays (kept as their JSON text, "not a
// string" to the handler); handlers answer with any of the scalar kinds.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

namespace platform::web {

class Value {
 public:
  enum class Type { kUndefined, kNull, kBool, kInt, kDouble, kString, kObject };

  Value() = default;
  static Value undefined() { return Value(); }
  static Value null();
  static Value boolean(bool b);
  static Value integer(std::int32_t i);
  static Value number(double d);
  static Value string(std::string s);
  // An object or array, as JSON text.
  static Value object_json(std::string json);

  Type type() const { return type_; }
  bool is_undefined() const { return type_ == Type::kUndefined; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_bool() const { return type_ == Type::kBool; }
  bool is_int() const { return type_ == Type::kInt; }
  bool is_double() const { return type_ == Type::kDouble || type_ == Type::kInt; }
  bool is_string() const { return type_ == Type::kString; }
  bool is_object() const { return type_ == Type::kObject; }

  bool as_bool() const { return bool_; }
  std::int32_t as_int() const { return int_; }
  double as_double() const { return type_ == Type::kInt ? int_ : double_; }
  // The string; "" for any other kind (as the engine's GetStringValue gives).
  const std::string& as_string() const;
  // The JSON text of an object or array; "" for any other kind.
  const std::string& as_json() const;

  // The bridge's wire form: {"u":1}, {"n":1}, {"b":x}, {"i":n}, {"d":x}, {"s":"..."}, {"o":v}.
  Json::Value to_wire() const;
  static Value from_wire(const Json::Value& wire);

 private:
  Type type_ = Type::kUndefined;
  bool bool_ = false;
  std::int32_t int_ = 0;
  double double_ = 0;
  std::string text_;
};

}  // namespace platform::web
