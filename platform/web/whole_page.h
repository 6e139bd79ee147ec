// Taking a paused platform page whole, so that the host can give it again with the isolation
// header (isolation.h): its body is read from the response's stream, up to a bound. A page
// that ends within the bound is given whole with its status and headers; one that goes on
// past it is cut off and its load fails (a page without end, taken whole, would grow
// Chromium until it dies). A page that announces a length past the bound is never taken
// (isolated_response_headers).
// Thread: any; the replies and `too_large` run on the pipe's reader thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/web/devtools_pipe.h"

namespace platform::web {

// How much of the body one read asks for.
inline constexpr std::size_t kWholePageChunkBytes = std::size_t{1} << 20;
// The net error a page past the bound fails with.
inline constexpr const char* kPageTooLargeError = "net::ERR_FILE_TOO_BIG";

// Takes the body of the paused response `answer["requestId"]` of `session` and fulfils the
// request with it and `answer` (status, phrase, headers). Past `limit` bytes the request
// fails, once `too_large` has run. When the stream cannot be had, the response goes on as it
// came.
void give_page_whole(DevToolsPipe& pipe, const std::string& session, Json::Value answer,
                     std::size_t limit, std::function<void()> too_large);

}  // namespace platform::web
