/*
 * Turns a module's function table into its extension's script text, and gives the handlers the
 * lookup and argument trimming they use before answering a call.
 */
#include "client/pageext/page_module.h"

namespace pageext {

std::string BuildExtensionCode(std::string_view object, std::span<const PageFunction> functions) {
  const std::string name(object);
  std::string code = "var " + name + ";if (!" + name + ")  " + name + " = {};(function() {";
  for (const PageFunction& f : functions) {
    code += "  " + name + "." + f.name + " = function(" + f.parameters + ") {    native function " +
            f.name + "();    return " + f.name + "(" + f.parameters + ");  };";
  }
  code += "})();";
  return code;
}

std::vector<platform::web::Value> GivenArguments(const std::vector<platform::web::Value>& passed) {
  std::vector<platform::web::Value> given = passed;
  // Only the end is trimmed: (5, undefined) becomes one argument, while (undefined, 5) stays two,
  // so positions never shift.
  while (!given.empty() && given.back().is_undefined())
    given.pop_back();
  return given;
}

const PageFunction* FindPageFunction(std::span<const PageFunction> functions,
                                     const std::string& name) {
  for (const PageFunction& f : functions)
    if (name == f.name)
      return &f;
  return nullptr;
}

}  // namespace pageext
