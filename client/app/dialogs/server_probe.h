// The start-up probe of the platform server: whether it answers the server-version query
// and what its version answer means for the browser cache.
// Thread: the UI thread (the query blocks it, as the splash's wait cursor says).
#pragma once

#include <chrono>
#include <string>

class CAtelionApp;
class CStartupObserver;

// The server's version answer holds this text; its refusal of a query without a session
// holds the other. Either shows a platform server at the address.
inline constexpr const char* kServerVersionMark = "\"Version\":";
inline constexpr const char* kServerRefusalMark = "Not Authorized";

// The longest the server-version query may take as a whole: a server that answers too
// slowly is no server to start with.
inline constexpr std::chrono::milliseconds kServerProbeTimeoutMs{10000};

// The reply to the server-version query on `strHomeUrl`; "" when no whole reply came
// within kServerProbeTimeoutMs.
std::string QueryServerVersion(const std::string& strHomeUrl);

// True when the reply is the platform server's (exact, case-sensitive searches).
bool IsServerAnswer(const std::string& strReply);

// True when the end of the program's session stopped the query (the requests' stop flag):
// its empty reply blames no server, and nobody is to be asked about one.
bool ProbeStoppedBySessionEnd();

// The version step: when the stored web-application version is lower than the number
// of the reply's "Version" member, or "-clear" asked for it whatever the reply (a
// refusal, or none at all), the clear request is dropped, the server's number stored
// (also a lower one; a reply without a version keeps the stored one), the browser cache
// folder removed and the number saved. True when it did so. `pObserver` (may be null)
// hears of the removal before it happens.
bool ApplyServerVersion(CAtelionApp& app, const std::string& strReply,
                        CStartupObserver* pObserver = nullptr);
