/*
 * Builds tagged values and compares them. Each factory starts from an empty Variant and sets the
 * tag together with the one field that tag selects, so the other fields keep their defaults.
 * Equality looks at the tags first and then only at the selected field.
 */
#include "platform/com/variant.h"

namespace platform::com {

const char* var_type_name(VarType type) {
  switch (type) {
    case VarType::kEmpty:
      return "VT_EMPTY";
    case VarType::kI4:
      return "VT_I4";
    case VarType::kBstr:
      return "VT_BSTR";
    case VarType::kDispatch:
      return "VT_DISPATCH";
    case VarType::kBool:
      return "VT_BOOL";
    case VarType::kUnknown:
      return "VT_UNKNOWN";
  }
  return "VT_?";
}

Variant Variant::i4(int32_t value) {
  Variant made;
  made.type_ = VarType::kI4;
  made.i4_ = value;
  return made;
}

Variant Variant::boolean(bool value) {
  Variant made;
  made.type_ = VarType::kBool;
  made.boolean_ = value;
  return made;
}

Variant Variant::bstr(std::string_view utf8) {
  Variant made;
  made.type_ = VarType::kBstr;
  made.text_ = std::string(utf8);
  return made;
}

Variant Variant::object(ComPtr<Unknown> object, bool is_dispatch) {
  Variant made;
  // A null `object` still gets an object tag, so the result is not empty().
  made.type_ = is_dispatch ? VarType::kDispatch : VarType::kUnknown;
  made.object_ = std::move(object);
  return made;
}

bool Variant::operator==(const Variant& other) const {
  // No conversion between types: i4(1) differs from boolean(true), and one object tagged kDispatch
  // differs from itself tagged kUnknown.
  if (type() != other.type())
    return false;
  switch (type()) {
    case VarType::kEmpty:
      return true;
    case VarType::kI4:
      return as_i4() == other.as_i4();
    case VarType::kBool:
      return as_bool() == other.as_bool();
    case VarType::kBstr:
      return as_bstr() == other.as_bstr();
    case VarType::kDispatch:
    case VarType::kUnknown:
      // Identity, not content: both must hold the same pointer.
      return as_object().get() == other.as_object().get();
  }
  return false;
}

}  // namespace platform::com
