// Origins as a browser defines them: scheme, host and port. Only documents of the
// platform's own origin get the extensions, shared memory and the session key; a page on
// another port of the platform's host, or on the other scheme, is another site.
//
// The addresses compared come from Chromium (already canonical) and from the settings or
// a page (as typed). An address is read the way the browser reads it where it matters for
// trust: "\" ends the host of an http(s), ws(s) or ftp address as "/" does, the user
// part before "@" is no part of the host, and a default port (80 for http and ws, 443
// for https and wss, 21 for ftp) is the same as none. An address whose authority this
// reading cannot take apart as surely as the browser does (a control character or space,
// a port that is no number up to 65535) has no origin, so it matches nothing.
// Thread: any (no state).
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// The origin of an address, serialised as the browser does: lower-case scheme and host,
// the port only when it is not the scheme's default ("http://127.0.0.1:8080",
// "https://platform.example"). "" for an address without one (about:, data:, file:, a
// relative address, a host that is empty or cannot be read).
std::string url_origin(std::string_view url);

// Whether `url` has the origin `platform_origin` (itself an origin or any address of
// it); false when either has none.
bool same_origin(std::string_view url, std::string_view platform_origin);

// The host part of an address, as written (no port, no user); "" when there is none. For
// what is shown (a dialog's caption), never for trust.
std::string url_host(std::string_view url);

}  // namespace platform::web
