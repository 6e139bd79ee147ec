// Values passed through dispatch calls (VARIANT): empty, a 32-bit integer, a boolean, a
// text (BSTR, here UTF-8) or an object. Thread: any; an object value is a counted
// reference and follows its object's apartment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"

namespace platform::com {

// VARTYPE numbers.
enum class VarType : uint16_t {
  kEmpty = 0,     // VT_EMPTY
  kI4 = 3,        // VT_I4
  kBstr = 8,      // VT_BSTR
  kDispatch = 9,  // VT_DISPATCH
  kBool = 11,     // VT_BOOL
  kUnknown = 13,  // VT_UNKNOWN
};
// "VT_I4" for messages.
const char* var_type_name(VarType type);

class Variant {
 public:
  Variant() = default;
  static Variant i4(int32_t value);
  static Variant boolean(bool value);
  static Variant bstr(std::string_view utf8);
  // An object; kDispatch when `is_dispatch`, else kUnknown.
  static Variant object(ComPtr<Unknown> object, bool is_dispatch = true);

  VarType type() const { return type_; }
  bool empty() const { return type_ == VarType::kEmpty; }
  // The value of its own type; another type reads as 0, false, "" or no object (callers
  // check type() first, as the dispatch table does).
  int32_t as_i4() const { return i4_; }
  bool as_bool() const { return boolean_; }
  const std::string& as_bstr() const { return text_; }
  const ComPtr<Unknown>& as_object() const { return object_; }

  bool operator==(const Variant& other) const;

 private:
  VarType type_ = VarType::kEmpty;
  int32_t i4_ = 0;
  bool boolean_ = false;
  std::string text_;
  ComPtr<Unknown> object_;
};

}  // namespace platform::com
