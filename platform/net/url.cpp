/*
 * Splits web addresses with libcurl's URL parser and escapes them for the request line. crack_url
 * passes its input through wire_url first, because the parser refuses raw blanks; the parts it
 * returns are therefore already escaped. The parser's handle and the strings it allocates are held
 * by unique_ptr with curl's own release functions, so the early returns free them too.
 */
#include "platform/net/url.h"

#include <curl/curl.h>

#include <memory>

#include "platform/text/percent.h"

namespace platform::net {
namespace {

// Blanks, control bytes and bytes above 0x7E are escaped; the rest stands.
constexpr text::PercentEncoding kWireAddress(~(text::ByteSet::range(0x00, 0x20) |
                                               text::ByteSet::range(0x7F, 0xFF)));

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// Gives nothing both for a part the address lacks and for a failed call, so callers choose the
// default themselves.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK)
    return std::nullopt;
  std::unique_ptr<char, CurlStringDeleter> owned(raw);
  return std::string(raw);
}

}  // namespace

std::string wire_url(std::string_view url) {
  return text::percent_encode(url, kWireAddress);
}

std::optional<UrlParts> crack_url(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle)
    return std::nullopt;
  std::string wire = wire_url(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, wire.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  UrlParts parts;
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty())
    return std::nullopt;
  if (*scheme != "http" && *scheme != "https")
    return std::nullopt;
  parts.scheme = *scheme;
  parts.host = *host;
  auto port = part(handle.get(), CURLUPART_PORT);
  // With no flags the parser reports a port only when the address names one. It has already
  // checked that port as a number up to 65535, so stoi cannot fail on it.
  parts.port =
      port ? std::stoi(*port) : (*scheme == "https" ? kDefaultHttpsPort : kDefaultHttpPort);
  parts.object = part(handle.get(), CURLUPART_PATH).value_or("/");
  if (auto query = part(handle.get(), CURLUPART_QUERY))
    parts.object += "?" + *query;
  return parts;
}

}  // namespace platform::net
