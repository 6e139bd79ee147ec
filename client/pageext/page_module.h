// What the client's page extensions share: the table of a module's native functions, the
// extension text built from it, and the arguments a call really gave.
//
// Each extension is one script object (sysMoudle, cadMoudle) whose members pass their
// parameters unchanged to the native function of the same name; the names are also set as
// globals of every frame that gets extensions.
// Thread: any (the handlers use it on the engine's renderer thread).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/value.h"

namespace pageext {

// No argument count is tested: the function takes any arguments.
inline constexpr int kAnyArguments = -1;

struct PageFunction {
  const char* name;
  const char* parameters;  // the member's parameter names, "a, b"; "" for none
  int required;            // the count a call must give, or kAnyArguments
};

// "var OBJECT;if (!OBJECT)  OBJECT = {};(function() {", one member per function in the
// table's order, then "})();".
std::string BuildExtensionCode(std::string_view object, std::span<const PageFunction> functions);

// The arguments a call gave: a member passes every parameter on, so a call with fewer
// arguments arrives with undefined ones at the end, and those were not given.
std::vector<platform::web::Value> GivenArguments(const std::vector<platform::web::Value>& passed);

// The function of that exact name (case and length); null for none.
const PageFunction* FindPageFunction(std::span<const PageFunction> functions,
                                     const std::string& name);

}  // namespace pageext
