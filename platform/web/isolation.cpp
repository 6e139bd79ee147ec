#include "platform/web/isolation.h"

#include <limits>
#include <string_view>

#include "platform/text/case.h"
#include "platform/web/json_view.h"

namespace platform::web {
namespace {

// Switches that end strict site isolation: the trial's off switch, and the process models
// that put documents of several sites into one process.
constexpr std::string_view kIsolationEnders[] = {
    "--disable-site-isolation-trials",
    "--single-process",
    "--process-per-tab",
    "--process-per-site",
};
constexpr std::string_view kDisableFeatures = "--disable-features=";
// The feature behind strict site isolation (feature names are case-sensitive).
constexpr std::string_view kSitePerProcess = "SitePerProcess";

// The types of the documents that get the policy: pages.
constexpr std::string_view kPageTypes[] = {"text/html", "application/xhtml+xml"};

bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::text::equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

bool names_feature(std::string_view list, std::string_view feature) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (list.substr(0, comma) == feature)
      return true;
    if (comma == std::string_view::npos)
      break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Whether a Content-Length value names more than `limit` bytes.
bool announced_length_exceeds(std::string_view value, std::uint64_t limit) {
  std::uint64_t length = 0;
  for (char c : value) {
    if (c == ' ' || c == '\t')
      continue;
    if (c < '0' || c > '9')
      return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return true;
    length = length * 10 + digit;
    if (length > limit)
      return true;
  }
  return false;
}

}  // namespace

bool site_isolation_strict(const std::vector<std::string>& switches) {
  for (const std::string& s : switches) {
    for (std::string_view ender : kIsolationEnders)
      if (s == ender)
        return false;
    if (s.rfind(kDisableFeatures, 0) == 0 &&
        names_feature(std::string_view(s).substr(kDisableFeatures.size()), kSitePerProcess))
      return false;
  }
  return true;
}

std::optional<Json::Value> isolated_response_headers(const Json::Value& paused,
                                                     std::uint64_t whole_limit) {
  const JsonView response(paused);
  if (response.has("responseErrorReason") || !response["responseHeaders"].is_array())
    return std::nullopt;
  const int status = response["responseStatusCode"].integer();
  if (status >= 300 && status < 400)
    return std::nullopt;  // the document is the redirect's target, which is asked again
  Json::Value headers = response["responseHeaders"].value();
  bool page = false;
  for (Json::ArrayIndex i = 0; i < headers.size(); ++i) {
    const JsonView header(headers[i]);
    const std::string name = header["name"].text();
    const std::string value = header["value"].text();
    if (platform::text::equals_ignore_case(name, kIsolationHeader))
      return std::nullopt;
    // A download stays a stream: only pages are taken whole.
    if (platform::text::equals_ignore_case(name, "Content-Disposition") &&
        starts_with_ignore_case(value, "attachment"))
      return std::nullopt;
    // So does a page too large to hold.
    if (platform::text::equals_ignore_case(name, "Content-Length") &&
        announced_length_exceeds(value, whole_limit))
      return std::nullopt;
    if (platform::text::equals_ignore_case(name, "Content-Type"))
      for (std::string_view type : kPageTypes)
        page = page || starts_with_ignore_case(value, type);
  }
  if (!page)
    return std::nullopt;
  Json::Value isolation;
  isolation["name"] = kIsolationHeader;
  isolation["value"] = kIsolationValue;
  headers.append(isolation);
  return headers;
}

}  // namespace platform::web
