#include "platform/net/curl_setup.h"

namespace platform::net {
namespace {

// The system's trusted authorities, one file per certificate under its hash name.
constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

}  // namespace

void apply_curl_setup(CURL* easy, const CurlSetup& setup) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Direct: no proxy, whatever the environment says.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // The system's authorities from the hashed folder, looked up one by one as needed:
  // loading the whole bundle for every request costs far more than the request.
  curl_easy_setopt(easy, CURLOPT_CAPATH, kSystemCaFolder);
  const std::string ca_file = setup.extra_ca_file.string();
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.empty() ? nullptr : ca_file.c_str());
  if (setup.connect_timeout.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(setup.connect_timeout.count()));
  }
}

}  // namespace platform::net
