// Class, interface, library and category identifiers and their registry texts.
// Thread: any.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
  friend auto operator<=>(const Guid&, const Guid&) = default;
};

// "{A2290C1F-8D97-407C-B052-6BBEEC28230B}": braces, upper-case digits, as the registry keeps it.
std::string to_text(const Guid& guid);
// The braced text in either case (CLSIDFromString); nothing for any other text.
std::optional<Guid> parse_guid(std::string_view text);
// For identifiers written in the code: aborts on a malformed text (a programming error).
Guid guid_of(std::string_view text);

inline constexpr Guid kNullGuid{};

}  // namespace platform::com
