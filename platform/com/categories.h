// Component categories (the category manager, ICatRegister), in HKCR:
//   Component Categories\{catid}   value "409" (the locale in hexadecimal): description
//   CLSID\{clsid}\Implemented Categories\{catid}
// Descriptions are shared by every class in the category and stay when a class leaves it.
// Thread: any.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/result.h"

namespace platform::com {

// The longest description a category keeps, in characters (longer ones are cut).
inline constexpr size_t kMaxCategoryDescriptionChars = 127;

// RegisterCategories for one category and locale (1033 = 0x409).
Result<void> register_category(const Guid& category, uint32_t locale, std::string_view description);
// RegisterClassImplCategories.
Result<void> register_class_in_categories(const Guid& clsid, std::span<const Guid> categories);
// UnRegisterClassImplCategories: removes the listings (and an emptied "Implemented
// Categories"); a class without them is no failure.
Result<void> unregister_class_from_categories(const Guid& clsid, std::span<const Guid> categories);

}  // namespace platform::com
