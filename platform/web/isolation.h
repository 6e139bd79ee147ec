// Which documents get shared memory: the platform's own, each cross-origin isolated in a
// renderer process of its own, and only while Chromium isolates every site strictly.
//
// The host gives the isolation itself: the platform's document responses get a
// Document-Isolation-Policy header on their way to the renderer (the request interception
// sees every document's response). A document with it is cross-origin isolated, and so has
// SharedArrayBuffer, in a process kept for documents of its origin with that policy; its
// cross-site frames and pop-ups load as before, in processes of their own, and keep their
// openers. Other documents are left as their servers sent them: without SharedArrayBuffer
// unless their own headers isolate them.
// Thread: any (no state).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

// The header and the value the platform's documents get: cross-origin subresources load
// without credentials instead of needing a header of their own.
inline constexpr const char* kIsolationHeader = "Document-Isolation-Policy";
inline constexpr const char* kIsolationValue = "isolate-and-credentialless";

// Whether the switches leave Chromium's strict site isolation on (one process per site,
// for every site): false once one of them turns it off or merges processes.
bool site_isolation_strict(const std::vector<std::string>& switches);

// The response headers of a paused document response (request interception, response
// stage) with the isolation header added; nullopt when the response is to go on as it is:
// a failure, a redirect, no headers reported, no page (a download, another type), a
// policy of the server's own, or a length announced past `whole_limit` bytes. Chromium
// honours the header only in a response the host gives whole (the page's body with it), so
// only pages get it, and only pages the host can hold.
std::optional<Json::Value> isolated_response_headers(const Json::Value& paused,
                                                     std::uint64_t whole_limit);

// A page the host gives whole has no address of its own for Chromium, which then takes it
// for a page of the public internet and refuses its requests to loopback and the local
// network, where the platform's own server may be. These permissions, granted to the
// page's origin, keep that access.
inline constexpr const char* kLocalNetworkPermissions[] = {"localNetworkAccess", "localNetwork",
                                                           "loopbackNetwork"};

}  // namespace platform::web
