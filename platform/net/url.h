// Addresses as the system's Internet layer splits them (InternetCrackUrl's place).
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

inline constexpr int kDefaultHttpPort = 80;
inline constexpr int kDefaultHttpsPort = 443;

struct UrlParts {
  std::string scheme;  // "http" or "https", lower case
  std::string host;
  int port = 0;        // the explicit port, else 80 or 443
  std::string object;  // path with the query: "/a/b?x=1"; "/" when the address has no path
};

// Splits an http or https address; nothing for an address without scheme or host, with
// another scheme, or that cannot be parsed.
std::optional<UrlParts> crack_url(std::string_view url);

// The address as it goes on the wire: blanks, control bytes and bytes above 0x7F are
// percent-encoded (a raw blank would split the request line); everything else, "%"
// and the query's "&" and "=" included, stays as it stands.
std::string wire_url(std::string_view url);

}  // namespace platform::net
