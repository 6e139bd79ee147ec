// The live processes of the machine whose command line holds given texts, for tests that
// check that the processes a program started (a browser engine, say) are gone.
// Thread: any.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string_view>
#include <vector>

namespace testkit {

// Every process whose command line (its arguments joined) contains each of `texts`;
// zombies have no command line and are not listed.
std::vector<pid_t> ProcessesNaming(std::initializer_list<std::string_view> texts);

}  // namespace testkit
