/*
 * Sorts a pop-up's address by comparing text alone. The home address is cut down to a lower-case
 * key, the target loses its scheme, and a prefix match that ends at a boundary makes it the
 * platform's; other targets go by scheme to the shell or nowhere. The functions share no state.
 */
#include "client/mainframe/browser/popup_policy.h"

#include <algorithm>

#include "platform/text/markup.h"

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of
// multi-byte text stay as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// The address without "scheme:" and a "//" right after it.
std::string WithoutScheme(const std::string& strUrl) {
  size_t colon = strUrl.find(':');
  if (colon == std::string::npos)
    return strUrl;
  std::string rest = strUrl.substr(colon + 1);
  if (rest.compare(0, 2, "//") == 0)
    rest.erase(0, 2);
  return rest;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string ServerKeyOf(const std::string& strHomeUrl) {
  size_t colon = strHomeUrl.find(':');
  if (colon == std::string::npos)
    return Lower(strHomeUrl);
  // The clamp keeps substr in range: "http:" gives 4 + 3 = 7, cut to its size 5, and so an empty
  // key.
  size_t start = std::min(strHomeUrl.size(), colon + 3);
  return Lower(strHomeUrl.substr(start));
}

bool IsPlatformTarget(const std::string& strServerKey, const std::string& strTarget) {
  // An empty prefix would match every target, and back() below needs a non-empty key.
  if (strServerKey.empty())
    return false;
  const std::string target = Lower(WithoutScheme(strTarget));
  if (!StartsWith(target, strServerKey))
    return false;
  // The size test also guards the index below: past it, the target is longer than the key.
  if (strServerKey.back() == '/' || target.size() == strServerKey.size())
    return true;
  const char next = target[strServerKey.size()];
  return next == '/' || next == ':' || next == '?' || next == '#';
}

PopupAction DecidePopup(const std::string& strHomeUrl, const std::string& strTarget) {
  if (IsPlatformTarget(ServerKeyOf(strHomeUrl), strTarget))
    return PopupAction::kOpenInClient;
  const std::string lower = Lower(strTarget);
  if (StartsWith(lower, "http://") || StartsWith(lower, "https://"))
    return PopupAction::kOpenWithShell;
  return PopupAction::kDrop;
}

std::string HtmlEscape(std::string_view text) {
  return platform::text::escape_markup(text, platform::text::MarkupQuotes::kEscape);
}

std::string BuildLoadErrorPage(const std::string& strFailedUrl, const std::string& strErrorText,
                               int nErrorCode) {
  return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + HtmlEscape(strFailedUrl) +
         " with error " + HtmlEscape(strErrorText) + " (" + std::to_string(nErrorCode) +
         ").</h2></body></html>";
}
