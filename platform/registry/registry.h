// The Windows registry: HKLM, HKCU and HKCR kept in files under the machine root
// (see hive.h), with the 32-bit and 64-bit views of views.h.
//
// Names of keys and values compare without regard to case and keep the case they
// were made with; "" names a key's default value. Texts are UTF-8: a string value is
// stored as its UTF-8 bytes and a terminating zero, and every size and limit below
// counts those bytes. Code that must store ANSI text converts it before it calls.
// Subkeys enumerate in name order (ignoring case), values in the order they were
// first set. Every call reads the hive's current file, so each sees what other
// processes wrote before it; each change is one atomic rewrite.
//
// Thread: any. A Key may be used from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/types.h"
#include "platform/registry/views.h"
#include "platform/result.h"

namespace platform::registry {

struct KeyNode;  // hive.h

// An open key (an HKEY): where the key lies and what the handle may do with it.
// Move-only; a moved-from or default Key is closed and every call on it fails with
// kErrorInvalidParameter. Calls on a key deleted after it was opened fail with
// kErrorKeyDeleted.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  Key(Key&& other) noexcept;
  Key& operator=(Key&& other) noexcept;
  ~Key() = default;

  // A predefined key, open with every right.
  static Key root(Hive hive);

  bool is_open() const { return open_; }
  // "HKEY_LOCAL_MACHINE\Software\Wow6432Node\Autodesk": where the key is stored.
  std::string path_text() const;

  // RegOpenKeyEx: the existing key `subkey` ('\'-separated, "" = this key again).
  // kErrorFileNotFound when it is missing. `access` holds the rights (kKeyRead...)
  // and at most one view flag.
  Result<Key> open(std::string_view subkey, uint32_t access = kKeyRead) const;
  // RegCreateKeyEx: opens `subkey`, made with its missing parents when needed
  // (needs kKeyCreateSubKey on this handle then).
  Result<Key> create(std::string_view subkey, uint32_t access = kKeyAllAccess) const;

  // RegQueryValueEx without a buffer: the value's type and size. Needs kKeyQueryValue.
  Result<ValueInfo> value_info(std::string_view name) const;
  // RegQueryValueEx with a buffer of `limit_bytes`: kErrorMoreData when the value is
  // longer (value_info gives the size needed; the message says it too).
  Result<Value> query_value(std::string_view name, uint32_t limit_bytes = kUnlimitedBytes) const;
  // A kSz or kExpandSz value as text up to its first zero (a value stored without a
  // zero is taken whole); "%VAR%" is not expanded. kErrorUnsupportedType for other
  // types; the limit works as for query_value, on the stored bytes.
  Result<std::string> query_string(std::string_view name,
                                   uint32_t limit_bytes = kUnlimitedBytes) const;
  // A kDword value; kErrorUnsupportedType for other types or a size other than 4.
  Result<uint32_t> query_dword(std::string_view name) const;
  // A kMultiSz value as its list of texts.
  Result<std::vector<std::string>> query_multi_string(std::string_view name,
                                                      uint32_t limit_bytes = kUnlimitedBytes) const;

  // RegSetValueEx: makes or replaces the value `name` (an existing value keeps its
  // place and the case of its name). Needs kKeySetValue.
  Result<void> set_value(std::string_view name, const Value& value) const;
  // `type` kSz or kExpandSz; the zero is added and counted.
  Result<void> set_string(std::string_view name, std::string_view utf8,
                          ValueType type = ValueType::kSz) const;
  Result<void> set_dword(std::string_view name, uint32_t number) const;
  Result<void> set_binary(std::string_view name, std::span<const uint8_t> bytes) const;
  Result<void> set_multi_string(std::string_view name, const std::vector<std::string>& texts) const;

  // RegEnumKeyEx: the name of subkey number `index`; kErrorNoMoreItems past the end.
  // Needs kKeyEnumerateSubKeys.
  Result<std::string> enum_key(uint32_t index) const;
  // RegEnumValue: value number `index`; kErrorNoMoreItems past the end. Needs
  // kKeyQueryValue.
  Result<NamedValue> enum_value(uint32_t index) const;

  // RegDeleteValue. Needs kKeySetValue; kErrorFileNotFound when missing.
  Result<void> delete_value(std::string_view name) const;
  // RegDeleteKeyEx: deletes `subkey` (not "") when it has no subkeys of its own, else
  // fails with kErrorAccessDenied. `view` is 0 or one view flag.
  Result<void> delete_key(std::string_view subkey, uint32_t view = 0) const;
  // RegDeleteTree: deletes `subkey` with everything below it (in the process's own
  // view); "" deletes this key's subkeys and values but keeps the key.
  Result<void> delete_tree(std::string_view subkey) const;

 private:
  Key(Location location, uint32_t access) : location_(std::move(location)), access_(access) {
    open_ = true;
  }
  Result<Location> locate_child(std::string_view subkey, uint32_t access) const;
  Result<void> check(uint32_t right, std::string_view what) const;
  // Whether `location` is this predefined key itself, and a handle for `location`
  // that is predefined when it is.
  bool is_self(const Location& location) const;
  Key child(Location location, uint32_t access) const;
  Result<KeyNode*> node_in(KeyNode& root) const;
  // This key's node as the hive file holds it now (for reading).
  Result<KeyNode> load_node() const;
  Result<Value> read_value(std::string_view name) const;
  Result<void> change_node(const std::function<Result<bool>(KeyNode&)>& change) const;
  Result<void> remove(std::string_view subkey, uint32_t view, bool whole_tree) const;

  Location location_;
  uint32_t access_ = 0;
  bool open_ = false;
  bool predefined_ = false;  // HKLM, HKCU, HKCR themselves: they always exist
};

// The same as Key::root(hive).open(...) and .create(...).
Result<Key> open_key(Hive hive, std::string_view subkey, uint32_t access = kKeyRead);
Result<Key> create_key(Hive hive, std::string_view subkey, uint32_t access = kKeyAllAccess);

}  // namespace platform::registry
