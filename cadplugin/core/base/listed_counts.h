// Counts of entries read from hand-off and settings files ("FileCount", "Count",
// "EMNums", "SetCount"). They come from outside the plug-in, so one bound holds them all:
// a damaged count would otherwise hold the host for hours, or take all its memory.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/cad/host/host_api.h"

// At most this many entries are read from one list (a batch of drawings, layers,
// recognition entries, plot-setting sets).
inline constexpr long kMaxListedEntries = 4096;

// `count` held at kMaxListedEntries (a negative one is 0). Passing the bound is told on
// the command line of `host`, or of the loaded plug-in when `host` is null.
long BoundListedCount(long count, const std::filesystem::path& file, std::string_view key,
                      platform::cad::Host* host = nullptr);
