// The client's command line: the two switches and page addresses.
// Thread: any (pure).
#pragma once

#include <string>

struct CommandLineDecision {
  bool bClearCache = false;     // exactly "-clear"
  bool bAutoStart = false;      // exactly "-autostart"
  bool bPageInstance = false;   // an address without "&SSOType=HOME": its own window
  bool bInstanceCheck = false;  // look for a running client and hand over to it
  std::string strStartUrl;      // an http or https address left on the line, else ""
};

// Decides what the whole command line text asks for. The switches compare exactly (case
// and all). A line that holds "http://", "https://" or "nubira://" has every "nubira:"
// turned into "http:" and is cut just before "&SSOType=HOME"; with the marker it goes
// through the instance check, without it the client starts as a page instance.
CommandLineDecision DecideCommandLine(const std::string& strCommandLine);
