// What the browser client decides from addresses alone: which pop-ups belong to the
// platform, and the page shown when a load fails.
// Thread: any (pure).
#pragma once

#include <string>
#include <string_view>

// The server key of a home address: the address without the text up to and including
// its first ":" and the two characters after it ("http://Host:8080/a/" gives
// "Host:8080/a/"), in lower case.
std::string ServerKeyOf(const std::string& strHomeUrl);

// Whether a pop-up target is the platform's own: the target without its scheme and
// "//", in lower case, begins with the server key, and the key ends at a boundary (the
// key ends in "/", or the target's next character is "/", ":", "?", "#" or its end).
// "http://evil.example/?q=host" or "http://host.evil.example/" for the key "host" are
// foreign. An empty key (no home address) matches nothing.
bool IsPlatformTarget(const std::string& strServerKey, const std::string& strTarget);

// A pop-up whose target holds this (case-sensitive) is a file to download and open.
inline constexpr const char* kFilePopupMark = "&FileName=";

enum class PopupAction {
  kOpenInClient,   // the engine opens it as a new browser of the client
  kOpenWithShell,  // a foreign web address: the user's default browser, not in the client
  kDrop,           // a foreign address of any other scheme: nothing opens
};

// The pop-up policy for a target of a page of the platform whose home address is given.
PopupAction DecidePopup(const std::string& strHomeUrl, const std::string& strTarget);

// The text with &, <, >, " and ' written as character references.
std::string HtmlEscape(std::string_view text);

// The page shown in a frame whose load failed (anything but an aborted load); the
// address and the error text are HTML-escaped, since a page address can hold markup.
std::string BuildLoadErrorPage(const std::string& strFailedUrl, const std::string& strErrorText,
                               int nErrorCode);
