/*
 * Writes type library descriptions to the registry, removes them and answers load requests for
 * them. The version key decides whether a library counts as registered: registration creates it
 * first, and both removal and loading look for it before going on. The library itself is never
 * read from a file; a load hands back the caller's own description. Shared state is limited to a
 * test switch that makes registration fail and a journal of loads, which a mutex guards.
 */
#include "platform/com/type_library.h"

#include <atomic>
#include <cstdio>

#include "platform/com/registry_entries.h"
#include "platform/mutex.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"

namespace platform::com {
namespace {

using detail::as_hresult;
using detail::set_default;

namespace reg = platform::registry;

std::atomic<bool> g_writes_fail{false};
Mutex g_loads_mutex;
std::vector<testing::TypeLibraryLoad> g_loads ATELION_GUARDED_BY(g_loads_mutex);

// The marshaller of dispatch interfaces, {00020420-0000-0000-C000-000000000046}.
constexpr Guid kDispatchProxyStub{0x00020420, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Both numbers are decimal, so major 1 and minor 0 give "1.0"; the same text names the key and
// fills each interface's Version value.
std::string version_text(const TypeLibrary& library) {
  return std::to_string(library.major) + "." + std::to_string(library.minor);
}

std::string version_key(const TypeLibrary& library) {
  return "TypeLib\\" + to_text(library.libid) + "\\" + version_text(library);
}

// Stops at the first error and leaves the keys written so far. Running it again writes the same
// keys and values.
Result<void> write_library(const TypeLibrary& library, const std::filesystem::path& module) {
  ATELION_ASSIGN_OR_RETURN(reg::Key version,
                           reg::create_key(reg::Hive::kClassesRoot, version_key(library)));
  ATELION_RETURN_IF_ERROR(version.set_string("", library.help_text));
  // The subkey follows the bitness the process has at the time of the call, so each view names its
  // own platform.
  const char* platform = reg::process_bitness() == reg::Bitness::k64 ? "win64" : "win32";
  char locale[16];
  // The locale is written in hexadecimal without a prefix: 0x409 becomes "409" and 0 becomes "0".
  // Eight digits and the terminator fit the buffer.
  std::snprintf(locale, sizeof locale, "%x", static_cast<unsigned>(library.locale));
  ATELION_RETURN_IF_ERROR(
      set_default(version, std::string(locale) + "\\" + platform, module.string()));
  ATELION_RETURN_IF_ERROR(set_default(version, "FLAGS", "0"));
  ATELION_RETURN_IF_ERROR(set_default(version, "HELPDIR", module.parent_path().string()));
  for (const TypeInterface& type : library.interfaces) {
    ATELION_ASSIGN_OR_RETURN(
        reg::Key key, reg::create_key(reg::Hive::kClassesRoot, "Interface\\" + to_text(type.iid)));
    ATELION_RETURN_IF_ERROR(key.set_string("", type.name));
    ATELION_RETURN_IF_ERROR(set_default(key, "ProxyStubClsid32", to_text(kDispatchProxyStub)));
    ATELION_RETURN_IF_ERROR(set_default(key, "TypeLib", to_text(library.libid)));
    // The subkey made by the line above is opened again, with write access, to put Version beside
    // its default value.
    ATELION_ASSIGN_OR_RETURN(reg::Key typelib, key.open("TypeLib", reg::kKeyAllAccess));
    ATELION_RETURN_IF_ERROR(typelib.set_string("Version", version_text(library)));
  }
  return Success{};
}

bool registered(const TypeLibrary& library) {
  return reg::open_key(reg::Hive::kClassesRoot, version_key(library), reg::kKeyRead).ok();
}

}  // namespace

// The pointer leads into this library's own vectors, so it is good only while the library lives
// and its members stay unchanged.
const TypeMember* TypeLibrary::find_member(const Guid& iid, std::string_view member) const {
  for (const TypeInterface& type : interfaces) {
    if (type.iid != iid)
      continue;
    for (const TypeMember& candidate : type.members) {
      if (text::equals_ignore_case(candidate.name, member))
        return &candidate;
    }
  }
  return nullptr;
}

Result<void> register_type_library(const TypeLibrary& library,
                                   const std::filesystem::path& module) {
  // Tested before anything is written, so a simulated failure leaves the registry as it was.
  if (g_writes_fail.load())
    return com_error(kRegdbWriteRegdb, "the type library keys cannot be written");
  Result<void> written = write_library(library, module);
  if (!written.ok())
    return as_hresult(written.error());
  return Success{};
}

Result<void> unregister_type_library(const TypeLibrary& library) {
  if (!registered(library))
    return com_error(kTypeLibNotRegistered, "type library " + library.name + " is not registered");
  const reg::Key root = reg::Key::root(reg::Hive::kClassesRoot);
  for (const TypeInterface& type : library.interfaces) {
    Result<void> removed = root.delete_tree("Interface\\" + to_text(type.iid));
    // An interface key that is already gone is no failure, so a removal that stopped halfway can
    // be run again.
    if (!removed.ok() && removed.error().code != reg::kErrorFileNotFound)
      return as_hresult(removed.error());
  }
  // Removed after the interfaces: if one of them fails, the version key is still there and a
  // second attempt passes the check at the top.
  Result<void> removed = root.delete_tree(version_key(library));
  if (!removed.ok())
    return as_hresult(removed.error());
  // The library's key goes with its last version.
  const std::string library_key = "TypeLib\\" + to_text(library.libid);
  Result<reg::Key> key = reg::open_key(reg::Hive::kClassesRoot, library_key, reg::kKeyRead);
  // No first subkey means that no version is left. With 1.0 and 1.1 registered, removing 1.0 keeps
  // the library's key for 1.1.
  if (key.ok() && !key.value().enum_key(0).ok()) {
    Result<void> emptied = root.delete_key(library_key);
    if (!emptied.ok())
      return as_hresult(emptied.error());
  }
  return Success{};
}

Result<const TypeLibrary*> load_registered_type_library(const TypeLibrary& library,
                                                        uint32_t locale) {
  {
    // The request is noted before the check below can refuse it, and the lock is dropped before
    // the registry is read.
    MutexLock lock(g_loads_mutex);
    g_loads.push_back({library.libid, library.major, library.minor, locale});
  }
  if (!registered(library))
    return com_error(kTypeLibNotRegistered, "type library " + library.name + " is not registered");
  return &library;
}

// One entry is held, so caching for another locale replaces it, and a lookup for the earlier
// locale then gives nullptr.
const TypeLibrary* TypeLibCache::lookup(uint32_t locale) const {
  return library_ != nullptr && locale_ == locale ? library_ : nullptr;
}

void TypeLibCache::cache(uint32_t locale, const TypeLibrary* library) {
  locale_ = locale;
  library_ = library;
}

namespace testing {
// Affects register_type_library alone; removal and loading do not look at the switch.
void set_type_library_writes_fail(bool fail) {
  g_writes_fail.store(fail);
}

// Returns a copy made under the lock, so later loads do not change what the caller holds.
std::vector<TypeLibraryLoad> type_library_loads() {
  MutexLock lock(g_loads_mutex);
  return g_loads;
}

void clear_type_library_loads() {
  MutexLock lock(g_loads_mutex);
  g_loads.clear();
}
}  // namespace testing

}  // namespace platform::com
