// Addresses of buckets and objects: the endpoint's parts, virtual-host and path-style
// addressing, and the encoding of paths and query values. Thread: any.
#pragma once

#include <string>
#include <string_view>

#include "platform/objstore/options.h"
#include "platform/result.h"

namespace platform::objstore {

// An endpoint taken apart: "https://oss.example.com:8443" gives "https://",
// "oss.example.com" and "8443". Without a scheme the endpoint is reached over http.
struct Endpoint {
  std::string proto;
  std::string host;  // a name, an IPv4 address, or an IPv6 address in brackets
  std::string port;  // empty when the endpoint names none
  // host[:port], as it goes into an address and the Host header.
  std::string authority() const { return port.empty() ? host : host + ":" + port; }
};

// Error code of a refused endpoint (no host, a port that is not 1-65535, a path).
enum AddressError : int {
  kErrorBadEndpoint = 1,
};
constexpr ErrorDomain error_domain_of(AddressError) {
  return ErrorDomain::kObjectStore;
}

[[nodiscard]] Result<Endpoint> parse_endpoint(std::string_view endpoint);

// True for an IPv4 address or a bracketed IPv6 address: such an endpoint has no
// bucket sub-domains, so its buckets are addressed in the path.
bool is_ip_host(std::string_view host);

// The SDK's object address rule: fills proto, host, uri and resource of `req` for
// `object` in `bucket`. Virtual-host style ("bucket.endpoint", uri "object") is the
// rule; an IP endpoint gets path style (host = endpoint, uri "bucket/object"); with
// the CNAME flag the endpoint is the bucket's own domain (uri "object"). The resource
// is "bucket/object" in every case.
[[nodiscard]] Result<void> get_object_uri(const RequestOptions& options, std::string_view bucket,
                                          std::string_view object, HttpRequest& req);

// Percent-encoding of bytes: letters, digits and "-_.~" stay, and '/' too when
// `keep_slash`; every other byte (UTF-8 of Chinese names included) becomes "%XX".
std::string url_encode(std::string_view bytes, bool keep_slash);

// The full address of `req`: proto, host, encoded path and the query in its order;
// a query entry with an empty value is sent as its name alone ("?uploads").
std::string request_url(const HttpRequest& req);

}  // namespace platform::objstore
