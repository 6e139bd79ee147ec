// The stall limit of every transfer, named once for the Internet layer, the object store
// and the FTP engine: a transfer fails when no byte has moved for this long, as the system
// Internet layer's receive time-out bounds each read. A streamed transfer (a download, a
// file sent) has no other bound but the user's stop, however long a large file takes over
// a slow link; only short requests (the web API's) keep a whole-request limit besides.
// Thread: any.
#pragma once

#include <chrono>

namespace platform::net {

inline constexpr std::chrono::milliseconds kStallLimitMs{30000};

}  // namespace platform::net
