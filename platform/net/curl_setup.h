// The settings every libcurl handle of the platform starts with, whichever layer sends the
// request (the Internet layer here, the object-storage calls): http and https only, no
// signals, always direct (no proxy, whatever the environment says), certificates checked
// against the system's authorities and the caller's extra file, and the connect time-out.
// Thread: any; one handle is set up by the thread that uses it.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <filesystem>

namespace platform::net {

struct CurlSetup {
  std::chrono::milliseconds connect_timeout{0};  // 0: libcurl's own
  std::filesystem::path extra_ca_file;           // trusted besides the system's; may be empty
};

// Applies the shared settings to a fresh easy handle (libcurl copies the texts).
void apply_curl_setup(CURL* easy, const CurlSetup& setup);

}  // namespace platform::net
