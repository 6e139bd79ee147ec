// The plug-in's notices to the client's main window (class "AtelionMainFrame"), and the
// specialty question. Notices are posted and lost when the client is not running; the
// specialty question is sent and waits for the client's answer.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/types.h"

class CAcorelModule;

inline constexpr const char* kClientMainFrameClass = "AtelionMainFrame";

// SendMessage(WM_PLUGIN_NOTIFY, code, lParam): its result, or -1 without a client.
platform::win::LResult SendClientMessage(std::int32_t code, platform::win::LParam lParam);
// PostMessage(WM_PLUGIN_NOTIFY, code, lParam); with `toFront` the client's window is
// restored when minimised and made the foreground window.
void PostClientMessage(std::int32_t code, platform::win::LParam lParam, bool toFront);

// True when the path lies under the client's work folder: the work folder's text found
// anywhere in the path, with case; an empty work folder is found in every path.
bool IsPlatformPath(std::string_view path, std::string_view workPath);

// Asks the client for the specialty of the active drawing through "TmpDwgGetMsgData.ini":
// the client's answer (the specialty id), or -1 when the drawing is no platform drawing or
// the client is not running. *name gets "CurrSpealName" (untouched for -1 before asking).
platform::win::LResult RequestDwgSpecialty(CAcorelModule& module, std::string* name);
