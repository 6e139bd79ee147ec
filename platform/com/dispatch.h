// Late-bound calls (IDispatch): member names to numbers, and calls by number as a method,
// a property get or a property put with typed values. DispatchTable serves an object's
// members from a table and checks every call before it reaches a member: the count, each
// argument's type, the member and the kind of call.
// Thread: an object's apartment thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace platform::com {

using DispId = int32_t;

// Invoke flags (DISPATCH_*).
inline constexpr uint16_t kDispatchMethod = 1;
inline constexpr uint16_t kDispatchPropertyGet = 2;
inline constexpr uint16_t kDispatchPropertyPut = 4;

inline constexpr DispId kDispIdUnknown = -1;  // DISPID_UNKNOWN

struct TypeInterface;  // type_library.h

class Dispatch : public Unknown {
 public:
  // {00020400-0000-0000-C000-000000000046}
  static constexpr Guid kIid{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // GetIDsOfNames for one name, case ignored: DISP_E_UNKNOWNNAME when there is none.
  virtual Result<DispId> get_id_of_name(std::string_view name) = 0;
  // Invoke. `args` in parameter order (first parameter first). On DISP_E_TYPEMISMATCH or
  // DISP_E_PARAMNOTFOUND, *arg_error gets the position (0-based) of the argument.
  // DISP_E_EXCEPTION carries the member's own failure text.
  virtual Result<Variant> invoke(DispId id, uint16_t flags, std::span<const Variant> args,
                                 unsigned* arg_error = nullptr) = 0;
  // GetTypeInfo: the type library's description of this dispatch interface for `locale`;
  // E_NOTIMPL from an object that offers none (the default).
  virtual Result<const TypeInterface*> get_type_info(uint32_t locale);
};

// One member of a dispatch table: a method with typed parameters, or a property.
struct DispatchMember {
  using Method = std::function<Result<Variant>(std::span<const Variant> args)>;
  using Getter = std::function<Result<Variant>()>;
  using Putter = std::function<Result<void>(const Variant& value)>;

  std::string name;
  DispId id = 0;
  std::vector<VarType> params;  // a method's; a property takes one value of value_type
  VarType value_type = VarType::kEmpty;
  Method method;  // set for a method
  Getter get;     // set for a readable property
  Putter put;     // set for a writable property

  static DispatchMember make_method(std::string name, DispId id, std::vector<VarType> params,
                                    Method method);
  static DispatchMember make_property(std::string name, DispId id, VarType type, Getter get,
                                      Putter put);
};

class DispatchTable {
 public:
  explicit DispatchTable(std::vector<DispatchMember> members) : members_(std::move(members)) {}

  Result<DispId> id_of_name(std::string_view name) const;
  Result<Variant> invoke(DispId id, uint16_t flags, std::span<const Variant> args,
                         unsigned* arg_error) const;
  const std::vector<DispatchMember>& members() const { return members_; }

 private:
  const DispatchMember* find(DispId id) const;
  std::vector<DispatchMember> members_;
};

// What a wrapper calls (InvokeHelper): the member by number, with its apartment checked
// by the object.
Result<Variant> invoke_helper(Dispatch& object, DispId id, uint16_t flags,
                              std::span<const Variant> args);
// The member by name, then invoke_helper.
Result<Variant> invoke_by_name(Dispatch& object, std::string_view name, uint16_t flags,
                               std::span<const Variant> args);

}  // namespace platform::com
