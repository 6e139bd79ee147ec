/*
 * Writes and removes the registry entries that describe component categories and list classes in
 * them. Registration creates the keys it needs; unregistration opens the class's own list and
 * takes the named categories out of it. The functions share no state, and registry errors they
 * pass on go through as_hresult first.
 */
#include "platform/com/categories.h"

#include <cstdio>
#include <string>

#include "platform/com/hresult.h"
#include "platform/com/registry_entries.h"
#include "platform/registry/registry.h"
#include "platform/text/utf8.h"

namespace platform::com {
namespace {

using detail::as_hresult;

namespace reg = platform::registry;

// The first `limit` characters of a UTF-8 text.
std::string cut_chars(std::string_view text, size_t limit) {
  size_t chars = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    // A byte of the form 10xxxxxx continues a character, so only other bytes count. The count is
    // compared before it grows, so the cut falls where the character after the limit starts: bytes
    // 61 C3 A9 62 with limit 2 start characters at 0, 1 and 3, and the first three bytes are
    // returned.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars++ == limit)
      return std::string(text.substr(0, at));
  }
  return std::string(text);
}

}  // namespace

Result<void> register_category(const Guid& category, uint32_t locale,
                               std::string_view description) {
  Result<reg::Key> key =
      reg::create_key(reg::Hive::kClassesRoot, "Component Categories\\" + to_text(category));
  if (!key.ok())
    return as_hresult(key.error());
  char name[16];
  std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(locale));
  Result<void> set =
      key.value().set_string(name, cut_chars(description, kMaxCategoryDescriptionChars));
  if (!set.ok())
    return as_hresult(set.error());
  return Success{};
}

Result<void> register_class_in_categories(const Guid& clsid, std::span<const Guid> categories) {
  // The first failure ends the loop, and listings made before it stay.
  for (const Guid& category : categories) {
    Result<reg::Key> key = reg::create_key(
        reg::Hive::kClassesRoot,
        "CLSID\\" + to_text(clsid) + "\\Implemented Categories\\" + to_text(category));
    if (!key.ok())
      return as_hresult(key.error());
  }
  return Success{};
}

Result<void> unregister_class_from_categories(const Guid& clsid, std::span<const Guid> categories) {
  const std::string implemented = "CLSID\\" + to_text(clsid) + "\\Implemented Categories";
  Result<reg::Key> key = reg::open_key(reg::Hive::kClassesRoot, implemented, reg::kKeyAllAccess);
  if (!key.ok())
    return Success{};
  for (const Guid& category : categories) {
    Result<void> removed = key.value().delete_tree(to_text(category));
    // A category the class was not listed in is skipped.
    if (!removed.ok() && removed.error().code != reg::kErrorFileNotFound)
      return as_hresult(removed.error());
  }
  // No first subkey means the list is empty; categories not named in this call keep it in place.
  if (!key.value().enum_key(0).ok()) {
    Result<void> removed = reg::Key::root(reg::Hive::kClassesRoot).delete_key(implemented);
    if (!removed.ok())
      return as_hresult(removed.error());
  }
  return Success{};
}

}  // namespace platform::com
