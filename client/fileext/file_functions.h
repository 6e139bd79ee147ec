// The functions of the page extension "v8/FileClient": their names, the parameters of
// the extension text's members and the argument count each call must give, in the order
// of the extension text, and the order in which they are set as globals.
// Thread: any (constant tables).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace fileext {

inline constexpr const char* kFileExtensionName = "v8/FileClient";

enum class CountRule { kExactly, kAtLeast, kAny };

struct FileFunction {
  const char* name;
  const char* parameters;  // "a, b"; "" for none
  int required;
  CountRule rule;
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
