/*
 * Sorts a command line into a start mode, working on a copy of the text that it rewrites and cuts
 * before taking the start address from it.
 */
#include "client/app/command_line.h"

namespace {

constexpr const char* kClearSwitch = "-clear";
constexpr const char* kAutoStartSwitch = "-autostart";
constexpr const char* kOwnScheme = "nubira:";
constexpr const char* kHomeMarker = "&SSOType=HOME";

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement is not matched again; `from`
  // must not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

CommandLineDecision DecideCommandLine(const std::string& strCommandLine) {
  CommandLineDecision decision;
  std::string line = strCommandLine;
  if (line == kClearSwitch) {
    decision.bClearCache = true;
  } else if (line == kAutoStartSwitch) {
    decision.bAutoStart = true;
  } else if (Contains(line, "http://") || Contains(line, "https://") ||
             Contains(line, "nubira://")) {
    ReplaceAll(line, kOwnScheme, "http:");
    size_t marker = line.find(kHomeMarker);
    if (marker != std::string::npos) {
      line.erase(marker);
      decision.bInstanceCheck = true;
    } else {
      decision.bPageInstance = true;
    }
  } else {
    decision.bInstanceCheck = true;
  }
  if (Contains(line, "http://") || Contains(line, "https://"))
    decision.strStartUrl = line;
  return decision;
}
