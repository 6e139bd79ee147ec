// The numbers and plain types of the registry stand-in. Every number keeps its
// Windows value: value types, access rights, view flags and error codes are seen by
// tests and written into texts.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::registry {

// Value types (REG_*).
enum class ValueType : uint32_t {
  kNone = 0,      // REG_NONE: only in files written by hand; never made by the setters
  kSz = 1,        // REG_SZ: UTF-8 text with its terminating zero
  kExpandSz = 2,  // REG_EXPAND_SZ: as kSz; "%VAR%" is left for the caller to expand
  kBinary = 3,    // REG_BINARY
  kDword = 4,     // REG_DWORD: 4 bytes, little-endian
  kMultiSz = 7,   // REG_MULTI_SZ: texts, each with its zero, then one more zero
};

// Access rights (KEY_*). A handle only does what it was opened for.
inline constexpr uint32_t kKeyQueryValue = 0x0001;
inline constexpr uint32_t kKeySetValue = 0x0002;
inline constexpr uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr uint32_t kKeyNotify = 0x0010;
inline constexpr uint32_t kKeyRead = 0x20019;
inline constexpr uint32_t kKeyWrite = 0x20006;
inline constexpr uint32_t kKeyAllAccess = 0xF003F;

// View flags, or-ed into the access rights of an open or create.
inline constexpr uint32_t kKeyWow64_64Key = 0x0100;  // the 64-bit view, also from a 32-bit process
inline constexpr uint32_t kKeyWow64_32Key = 0x0200;  // the 32-bit view, also from a 64-bit process

// Error codes (Windows numbers; gaps are Windows codes this stand-in never gives).
enum RegistryError : int {
  kErrorFileNotFound = 2,        // ERROR_FILE_NOT_FOUND: no such key or value
  kErrorAccessDenied = 5,        // handle lacks the right; key has subkeys
  kErrorInvalidParameter = 87,   // empty path component, zero in a name
  kErrorMoreData = 234,          // the value is longer than the caller's limit
  kErrorNoMoreItems = 259,       // enumeration index past the end
  kErrorCantRead = 1012,         // the hive file could not be read
  kErrorCantWrite = 1013,        // the hive file could not be written
  kErrorRegistryCorrupt = 1015,  // the hive file is not in this format
  kErrorKeyDeleted = 1018,       // the handle's key was deleted meanwhile
  kErrorUnsupportedType = 1630,  // a typed query met a value of another type
};
constexpr ErrorDomain error_domain_of(RegistryError) {
  return ErrorDomain::kWindows;
}

// A value's type and bytes, as stored.
struct Value {
  ValueType type = ValueType::kNone;
  std::vector<uint8_t> data;

  friend bool operator==(const Value&, const Value&) = default;
};

// What a query without a buffer answers: the type and the full size in bytes.
struct ValueInfo {
  ValueType type = ValueType::kNone;
  uint32_t size_bytes = 0;
};

// One value of a key, as enumeration gives it.
struct NamedValue {
  std::string name;  // "" for the default value
  Value value;
};

// A query limit that no value reaches.
inline constexpr uint32_t kUnlimitedBytes = UINT32_MAX;

}  // namespace platform::registry
