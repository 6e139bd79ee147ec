/*
 * Takes an endpoint apart, derives the host and path of an object from it and writes the finished
 * address. get_object_uri parses the configured endpoint on each call and picks one of three
 * address forms; request_url later joins the filled request and its query. The uri stays unescaped
 * until request_url, so escaping happens exactly once.
 */
#include "platform/objstore/address.h"

#include <arpa/inet.h>

#include <cctype>

#include "platform/text/percent.h"

namespace platform::objstore {
namespace {

// `prefix` must be given in lower case, as only `text` is lowered. The cast matters because
// tolower is undefined for negative char values.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  }
  return true;
}

Error bad_endpoint(std::string_view endpoint, const char* why) {
  return Error{kErrorBadEndpoint, "endpoint \"" + std::string(endpoint) + "\": " + why};
}

}  // namespace

Result<Endpoint> parse_endpoint(std::string_view endpoint) {
  Endpoint parsed;
  std::string_view rest = endpoint;
  if (starts_with_no_case(rest, "https://")) {
    parsed.proto = "https://";
    rest.remove_prefix(8);
  } else {
    parsed.proto = "http://";
    if (starts_with_no_case(rest, "http://"))
      rest.remove_prefix(7);
  }
  // Drops a single slash only: "host//" still ends in one and is refused by the character check
  // below.
  if (!rest.empty() && rest.back() == '/')
    rest.remove_suffix(1);
  if (rest.empty())
    return bad_endpoint(endpoint, "no host");
  if (rest.find_first_of("/?#@ \t\r\n") != std::string_view::npos)
    return bad_endpoint(endpoint, "only host and port may be given");

  std::string_view port;
  bool has_port = false;
  if (rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos)
      return bad_endpoint(endpoint, "unclosed IPv6 address");
    // The brackets stay part of the host, because authority() has to put ":port" after them.
    parsed.host = std::string(rest.substr(0, close + 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':')
        return bad_endpoint(endpoint, "text after the IPv6 address");
      port = after.substr(1);
      has_port = true;
    }
  } else {
    // Without a colon the result is npos and substr takes the whole text. An address such as "::1"
    // splits at its last colon into ":" and "1"; the colon left in the host is how the check below
    // recognises it.
    size_t colon = rest.rfind(':');
    parsed.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      has_port = true;
    }
  }
  if (parsed.host.empty() || parsed.host == "[]")
    return bad_endpoint(endpoint, "no host");
  if (parsed.host.find(':') != std::string::npos && parsed.host.front() != '[')
    return bad_endpoint(endpoint, "an IPv6 address needs brackets");
  if (has_port) {
    // At most five digits keep the number at 99999 or less, so it cannot overflow before the range
    // check.
    if (port.empty() || port.size() > 5)
      return bad_endpoint(endpoint, "bad port");
    long number = 0;
    for (char c : port) {
      if (c < '0' || c > '9')
        return bad_endpoint(endpoint, "bad port");
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535)
      return bad_endpoint(endpoint, "port out of range");
    parsed.port = std::string(port);
  }
  return parsed;
}

bool is_ip_host(std::string_view host) {
  std::string text(host);
  unsigned char address[16];
  // Longer than 2 characters, so that "[]" is not taken for an address. The brackets come off
  // because inet_pton does not accept them.
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    return inet_pton(AF_INET6, text.substr(1, text.size() - 2).c_str(), address) == 1;
  return inet_pton(AF_INET, text.c_str(), address) == 1;
}

// `req` is left untouched when the configuration or the endpoint is refused; on success method,
// headers and query stay as the caller set them.
Result<void> get_object_uri(const RequestOptions& options, std::string_view bucket,
                            std::string_view object, HttpRequest& req) {
  if (options.config == nullptr)
    return Error{kErrorBadEndpoint, "no configuration in the request options"};
  Result<Endpoint> endpoint = parse_endpoint(options.config->endpoint);
  if (!endpoint.ok())
    return endpoint.error();
  const Endpoint& ep = endpoint.value();
  req.proto = ep.proto;
  req.resource = std::string(bucket) + "/" + std::string(object);
  // Tested before the IP check, so the flag wins even when the endpoint is an IP address.
  if (options.config->is_cname) {
    req.host = ep.authority();
    req.uri = std::string(object);
  } else if (is_ip_host(ep.host)) {
    req.host = ep.authority();
    req.uri = req.resource;
  } else {
    req.host = std::string(bucket) + "." + ep.authority();
    req.uri = std::string(object);
  }
  return Success{};
}

std::string url_encode(std::string_view bytes, bool keep_slash) {
  static constexpr text::PercentEncoding kComponent(text::kUrlUnreserved);
  static constexpr text::PercentEncoding kPath(text::kUrlUnreserved | text::ByteSet::of("/"));
  return text::percent_encode(bytes, keep_slash ? kPath : kComponent);
}

std::string request_url(const HttpRequest& req) {
  // The uri keeps its slashes as path separators, while names and values in the query have theirs
  // escaped.
  std::string url = req.proto + req.host + "/" + url_encode(req.uri, true);
  char separator = '?';
  for (const auto& [name, value] : req.query) {
    url.push_back(separator);
    separator = '&';
    url += url_encode(name, false);
    if (!value.empty())
      url += "=" + url_encode(value, false);
  }
  return url;
}

}  // namespace platform::objstore
