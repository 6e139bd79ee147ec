// The functions of the page extension "v8/FileClient": their names, the parameters of
// the extension text's members, the argument count each call must give, what the page is
// answered and the handler of FileV8Handler that runs the call, in the order of the
// extension text, and the order in which they are set as globals. FileV8Handler::execute
// (beside the table) finds a call's function and runs it.
// Thread: any (constant tables).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/web/extension.h"

namespace fileext {

class FileV8Handler;

inline constexpr const char* kFileExtensionName = "v8/FileClient";

enum class CountRule { kExactly, kAtLeast, kAny };

// What the page is answered after the handler.
enum class FileAnswer {
  kOwn,              // what the handler put into the value (undefined when nothing)
  kTrueOrFalse,      // "true" or "false" by the handler's result
  kFalseUnlessDone,  // as kTrueOrFalse, and "false" also after a refused count
};

// One call as the handler gets it.
struct FileCall {
  const std::vector<platform::web::Value>&
      arguments;                                    // as given: undefined ones at the end dropped
  const std::vector<platform::web::Value>& passed;  // as the extension text passed them
  platform::web::Value* retval;
};

struct FileFunction {
  const char* name;
  const char* parameters;  // "a, b"; "" for none
  int required;
  CountRule rule;
  FileAnswer answer;
  bool (*handle)(FileV8Handler& handler, const FileCall& call);
};

// The 37 functions in the order of the extension text.
std::span<const FileFunction> FileFunctions();
// The function of that exact name (case and length); null for none.
const FileFunction* FindFileFunction(const std::string& name);
// Whether `given` arguments pass the function's count test.
bool CountPasses(const FileFunction& function, size_t given);

// "var FileClient;if (!FileClient)  FileClient = {};(function() {", one member per
// function passing its parameters on to the native function of its name, "})();".
std::string FileExtensionCode();
// The names in the order they are set as globals of a frame.
std::vector<std::string> FileGlobalsInBindingOrder();

}  // namespace fileext
