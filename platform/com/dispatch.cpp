/*
 * Finds the members of a dispatch table by name or number and calls the functions stored in them.
 * A caller usually turns a name into a number and then invokes that number with flags that say
 * whether it wants a method, a read or a write. The table checks the arguments before it runs the
 * member's function, so a member sees only the count and types it declared. A failure inside a
 * member comes back as a dispatch exception.
 */
#include "platform/com/dispatch.h"

#include "platform/text/case.h"

namespace platform::com {
namespace {

Result<void> check_arguments(const DispatchMember& member, std::span<const VarType> params,
                             std::span<const Variant> args, unsigned* arg_error) {
  if (args.size() != params.size())
    return com_error(kDispBadParamCount, member.name + " takes " + std::to_string(params.size()) +
                                             " arguments, not " + std::to_string(args.size()));
  for (size_t i = 0; i < args.size(); ++i) {
    // Types must match exactly; nothing is converted.
    if (args[i].type() == params[i])
      continue;
    if (arg_error)
      *arg_error = static_cast<unsigned>(i);
    return com_error(kDispTypeMismatch, member.name + ": argument " + std::to_string(i + 1) +
                                            " is " + var_type_name(args[i].type()) + ", not " +
                                            var_type_name(params[i]));
  }
  return Success{};
}

// A member's own failure, as the caller sees it.
Error as_exception(const DispatchMember& member, const Error& failure) {
  // The member's message is kept, but its own error code is replaced by kDispException.
  return com_error(kDispException, member.name + ": " + failure.message);
}

}  // namespace

Result<const TypeInterface*> Dispatch::get_type_info(uint32_t locale) {
  (void)locale;
  return com_error(kENotImpl, "the object offers no type information");
}

DispatchMember DispatchMember::make_method(std::string name, DispId id, std::vector<VarType> params,
                                           Method method) {
  // The getter and putter stay empty, which is how invoke tells a method from a property.
  DispatchMember member;
  member.name = std::move(name);
  member.id = id;
  member.params = std::move(params);
  member.method = std::move(method);
  return member;
}

DispatchMember DispatchMember::make_property(std::string name, DispId id, VarType type, Getter get,
                                             Putter put) {
  DispatchMember member;
  member.name = std::move(name);
  member.id = id;
  member.value_type = type;
  // An empty getter or putter makes the property write-only or read-only, since invoke passes over
  // an empty one.
  member.get = std::move(get);
  member.put = std::move(put);
  return member;
}

Result<DispId> DispatchTable::id_of_name(std::string_view name) const {
  for (const DispatchMember& member : members_) {
    // Case is ignored, so "TEXT" finds "Text", and the first match in table order wins.
    if (text::equals_ignore_case(member.name, name))
      return member.id;
  }
  return com_error(kDispUnknownName, "no member named " + std::string(name));
}

const DispatchMember* DispatchTable::find(DispId id) const {
  for (const DispatchMember& member : members_) {
    if (member.id == id)
      return &member;
  }
  return nullptr;
}

Result<Variant> DispatchTable::invoke(DispId id, uint16_t flags, std::span<const Variant> args,
                                      unsigned* arg_error) const {
  const DispatchMember* member = find(id);
  if (!member)
    return com_error(kDispMemberNotFound, "no member number " + std::to_string(id));
  // The kinds are tried in the order method, read, write, and each needs both its flag and its
  // function. With the method and read flags together, a property has no method and so falls
  // through to its getter.
  if (member->method && (flags & kDispatchMethod)) {
    ATELION_RETURN_IF_ERROR(check_arguments(*member, member->params, args, arg_error));
    Result<Variant> answer = member->method(args);
    if (!answer.ok())
      return as_exception(*member, answer.error());
    return answer;
  }
  if (member->get && (flags & kDispatchPropertyGet)) {
    // The empty list means that a read takes no arguments.
    ATELION_RETURN_IF_ERROR(check_arguments(*member, {}, args, arg_error));
    Result<Variant> value = member->get();
    if (!value.ok())
      return as_exception(*member, value.error());
    return value;
  }
  if (member->put && (flags & kDispatchPropertyPut)) {
    // A write takes exactly one value of the property's type; the check also guarantees that
    // args[0] exists.
    const VarType type[] = {member->value_type};
    ATELION_RETURN_IF_ERROR(check_arguments(*member, type, args, arg_error));
    Result<void> put = member->put(args[0]);
    if (!put.ok())
      return as_exception(*member, put.error());
    return Variant();
  }
  // The member exists but not in the kind asked for; the code is the same as for an unknown
  // number, and only the message differs.
  return com_error(kDispMemberNotFound, member->name + " cannot be called this way");
}

Result<Variant> invoke_helper(Dispatch& object, DispId id, uint16_t flags,
                              std::span<const Variant> args) {
  return object.invoke(id, flags, args);
}

Result<Variant> invoke_by_name(Dispatch& object, std::string_view name, uint16_t flags,
                               std::span<const Variant> args) {
  // An unknown name returns its lookup error here, and nothing is invoked.
  ATELION_ASSIGN_OR_RETURN(DispId id, object.get_id_of_name(name));
  return object.invoke(id, flags, args);
}

}  // namespace platform::com
