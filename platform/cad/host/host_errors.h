// Error codes of the host program's own set-up: its command input, its registration.
// Numbers are fixed; a removed code leaves its number empty.
#pragma once

#include "platform/result.h"

namespace platform::cad {

enum HostError : int {
  kHostFileFailed = 1,  // a script, launcher or control socket could not be made or read
  kHostNoProfile = 2,   // the host's registry keys name no current profile
  kHostBadRules = 3,    // a line of a user rules file (--user) is no rule
};
constexpr ErrorDomain error_domain_of(HostError) {
  return ErrorDomain::kCadHost;
}

}  // namespace platform::cad
