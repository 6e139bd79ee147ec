// The argument and answer helpers of the host's automation objects (automation_values.h): an
// argument of a given type (integers and booleans pass for each other, and integers for
// reals, as VARIANT coercion does), optional arguments, and typed results as automation values.
// For the host's own automation sources only.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/cad/host/automation_values.h"

namespace platform::cad::automation {

inline Error failure(std::string description) {
  return Error{kDispException, std::move(description)};
}

// An empty answer. Made as a text-less string first: GCC 12 warns about moving a variant
// that holds the empty alternative.
inline Result<Value> nothing() {
  Result<Value> answer{Value(std::string())};
  answer.value() = std::monostate{};
  return answer;
}

inline Error not_found(std::int32_t id) {
  return Error{kDispMemberNotFound, "no member " + std::to_string(id) + " for this call"};
}

template <class T>
Result<T> arg(const std::vector<Value>& args, size_t index) {
  if (index >= args.size())
    return Error{kDispBadParamCount, "argument " + std::to_string(index + 1) + " is missing"};
  if (const T* value = std::get_if<T>(&args[index]))
    return *value;
  // Integers and booleans pass for each other, as VARIANT coercion does.
  if constexpr (std::is_same_v<T, bool>) {
    if (const auto* number = std::get_if<std::int32_t>(&args[index]))
      return *number != 0;
  }
  if constexpr (std::is_same_v<T, double>) {
    if (const auto* number = std::get_if<std::int32_t>(&args[index]))
      return static_cast<double>(*number);
  }
  if constexpr (std::is_same_v<T, std::int32_t>) {
    if (const auto* flag = std::get_if<bool>(&args[index]))
      return static_cast<std::int32_t>(*flag ? -1 : 0);
  }
  return Error{kDispTypeMismatch, "argument " + std::to_string(index + 1) + " has another type"};
}

// An optional argument: `fallback` when it is not given (or empty).
template <class T>
Result<T> optional_arg(const std::vector<Value>& args, size_t index, T fallback) {
  if (index >= args.size() || std::holds_alternative<std::monostate>(args[index]))
    return fallback;
  return arg<T>(args, index);
}

template <class T>
Result<Value> as_value(Result<T> result) {
  if (!result.ok())
    return result.error();
  if constexpr (std::is_convertible_v<T, ObjectPtr>)
    return Value(ObjectPtr(std::move(result).value()));
  else
    return Value(std::move(result).value());
}

inline Result<Value> as_value(Result<void> result) {
  if (!result.ok())
    return result.error();
  return nothing();
}

}  // namespace platform::cad::automation
