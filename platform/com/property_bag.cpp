/*
 * Holds a control's named values in a vector and finds them by a linear search that ignores case.
 * A later write under "WIDTH" replaces the value first written as "Width" but leaves that entry's
 * spelling and position as they were. The interface calls read and write check the apartment first
 * and answer its error before they touch the values.
 */
#include "platform/com/property_bag.h"

#include "platform/text/case.h"

namespace platform::com {
namespace {
ModuleUsage g_bag_usage;
}  // namespace

MemoryPropertyBag::MemoryPropertyBag() : core_(g_bag_usage) {}

ComPtr<MemoryPropertyBag> MemoryPropertyBag::create() {
  return ComPtr<MemoryPropertyBag>::adopt(new MemoryPropertyBag());
}

Result<void*> MemoryPropertyBag::query_interface(const Guid& iid) {
  if (iid != Unknown::kIid && iid != PropertyBag::kIid)
    return no_interface(iid);
  add_ref();
  // The cast to PropertyBag comes first because the caller turns the void pointer straight back
  // into an interface and needs that base's address.
  return static_cast<void*>(static_cast<PropertyBag*>(this));
}

uint32_t MemoryPropertyBag::add_ref() {
  return core_.add_ref();
}

uint32_t MemoryPropertyBag::release() {
  return release_object(this, core_);
}

Result<Variant> MemoryPropertyBag::read(std::string_view name) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  for (const auto& [key, value] : values_) {
    if (text::equals_ignore_case(key, name))
      return value;
  }
  return com_error(kEInvalidArg, "the bag holds no " + std::string(name));
}

Result<void> MemoryPropertyBag::write(std::string_view name, const Variant& value) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  for (auto& [key, held] : values_) {
    if (text::equals_ignore_case(key, name)) {
      held = value;
      return Success{};
    }
  }
  values_.emplace_back(std::string(name), value);
  return Success{};
}

std::optional<std::string> MemoryPropertyBag::text(std::string_view name) const {
  for (const auto& [key, value] : values_) {
    // A name held with another type, such as an I4, gives nothing here, while read would hand out
    // the variant.
    if (text::equals_ignore_case(key, name) && value.type() == VarType::kBstr)
      return value.as_bstr();
  }
  return std::nullopt;
}

}  // namespace platform::com
