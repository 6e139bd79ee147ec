/*
 * Reduces an address to its origin or host as text, so that two addresses can be compared. The
 * public functions all rest on read_authority, which splits the address into an Authority; when it
 * refuses, they answer an empty text or false. Nothing is shared between calls.
 */
#include "platform/web/origin.h"

#include <array>
#include <cstdint>

namespace platform::web {
namespace {

struct SpecialScheme {
  std::string_view name;
  int default_port;
};

// The schemes whose addresses the browser reads with "\" as "/" and a default port.
constexpr std::array<SpecialScheme, 5> kSpecialSchemes{{
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
    {"ftp", 21},
}};

constexpr int kLargestPort = 65535;

char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = lower_ascii(c);
  return out;
}

bool is_scheme(std::string_view scheme) {
  if (scheme.empty() || !((scheme[0] >= 'a' && scheme[0] <= 'z')))
    return false;
  for (char c : scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
      return false;
  return true;
}

// Expects a scheme already in lower case; the pointer is into the constant table, and null means
// no default port and no special reading of "\".
const SpecialScheme* special_scheme(std::string_view scheme) {
  for (const SpecialScheme& s : kSpecialSchemes)
    if (s.name == scheme)
      return &s;
  return nullptr;
}

// The port of "80", "0080"; -1 for an empty text (no port given), -2 for no number.
int read_port(std::string_view text) {
  if (text.empty())
    return -1;
  std::int64_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return -2;
    port = port * 10 + (c - '0');
    // Checked after each digit, so a long run of digits cannot overflow, while leading zeros still
    // pass.
    if (port > kLargestPort)
      return -2;
  }
  return static_cast<int>(port);
}

struct Authority {
  std::string scheme;
  // A view into the caller's address, valid only as long as that text.
  std::string_view host;  // as written
  int port = -1;          // -1: none given
};

// The scheme, host and port of an address; false when it has no host to read surely.
bool read_authority(std::string_view url, Authority& out) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos)
    return false;
  out.scheme = lower(url.substr(0, colon));
  if (!is_scheme(out.scheme) || url.substr(colon + 1, 2) != "//")
    return false;
  const std::string_view rest = url.substr(colon + 3);
  const SpecialScheme* special = special_scheme(out.scheme);
  std::string_view authority = rest.substr(0, rest.find_first_of(special ? "/?#\\" : "/?#"));
  for (char c : authority)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return false;
  // The last "@" ends the user part, so "u:p@x@host" gives "host".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view port_text;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos)
      return false;
    // The brackets stay in the host, which keeps the colons of an IPv6 address apart from the one
    // before a port.
    out.host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':')
      return false;
    port_text = after.empty() ? after : after.substr(1);
  } else {
    const size_t port_colon = authority.find(':');
    out.host = authority.substr(0, port_colon);
    if (port_colon != std::string_view::npos)
      port_text = authority.substr(port_colon + 1);
  }
  if (out.host.empty())
    return false;
  out.port = read_port(port_text);
  if (out.port == -2)
    return false;
  if (special && out.port == special->default_port)
    out.port = -1;
  return true;
}

}  // namespace

std::string url_origin(std::string_view url) {
  // A blob's origin is that of the document that made it.
  if (url.size() > 5 && lower(url.substr(0, 5)) == "blob:")
    return url_origin(url.substr(5));
  Authority authority;
  if (!read_authority(url, authority))
    return "";
  std::string origin = authority.scheme + "://" + lower(authority.host);
  if (authority.port >= 0)
    origin += ":" + std::to_string(authority.port);
  return origin;
}

bool same_origin(std::string_view url, std::string_view platform_origin) {
  const std::string origin = url_origin(url);
  // Without the check for empty, two unreadable addresses would count as the same origin.
  return !origin.empty() && origin == url_origin(platform_origin);
}

// Unlike in url_origin, the host keeps its letter case, and a blob address is not unwrapped.
std::string url_host(std::string_view url) {
  Authority authority;
  return read_authority(url, authority) ? std::string(authority.host) : std::string();
}

}  // namespace platform::web
