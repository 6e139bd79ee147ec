/*
 * Answers the CAD functions a page calls. RegisterExtension hands over the script text, the global
 * names and a handler; each later call reaches the handler's execute by function name, which looks
 * it up in the table, checks the argument count and then answers. A false return leaves the result
 * unset. Only runCAD reaches outside, by opening a sample drawing through the shell.
 */
#include "client/pageext/cad_moudle.h"

#include "client/app/atelion_app.h"
#include "client/app/shell_open.h"
#include "client/pageext/page_module.h"

namespace pageext {
namespace {

namespace web = platform::web;

// The extension text's order; the globals' order is kCadBindingOrder.
constexpr PageFunction kCadFunctions[] = {
    {"openCADFile", "val1", 1},
    {"runCAD", "val1", 1},
    {"runCADMark", "val1", 1},
};
constexpr const char* kCadBindingOrder[] = {"runCAD", "runCADMark", "openCADFile"};

}  // namespace

std::string CadExtensionCode() {
  return BuildExtensionCode("cadMoudle", kCadFunctions);
}

bool CADV8Handler::execute(const std::string& name, const std::vector<web::Value>& passed,
                           web::Value* retval, std::string*, const web::CallContext&) {
  const PageFunction* function = FindPageFunction(kCadFunctions, name);
  if (!function)
    return false;
  const std::vector<web::Value> arguments = GivenArguments(passed);
  // Trailing undefined arguments are already gone, so a bare runCAD(), which the script member
  // passes on as one undefined, counts 0 against the required 1 and is refused.
  if (static_cast<int>(arguments.size()) != function->required)
    return false;
  // Opens nothing: a text argument gives "ok", a value of another type gives "true".
  if (name == "openCADFile") {
    *retval = web::Value::string(arguments[0].is_string() ? "ok" : "true");
    return true;
  }
  if (name == "runCAD") {
    std::string folder;
    m_app.GetExeFolder(folder);
    // The argument's text only selects the drawing: "" or a number, which has no text, takes
    // tmp.dwg, and "mark" takes tztest.dwg.
    const char* drawing = arguments[0].as_string().empty() ? kSampleDrawing : kSampleTestDrawing;
    platform::shell::ShellOpen open;
    open.verb = "open";
    // No separator is added after the folder, so GetExeFolder has to deliver it with one at its
    // end.
    open.file = folder + kSampleFolder + "/" + drawing;
    // A drawing that did not open is told in a box, and the page hears no "ok".
    if (!ShellOpenOrTell(open, m_app.m_hMainWnd))
      return false;
    *retval = web::Value::string("ok");
    return true;
  }
  // runCADMark
  if (!arguments[0].is_string())
    return false;
  *retval = web::Value::string("ok");
  return true;
}

void CCADMoudle::RegisterExtension(web::ExtensionRegistrar& registrar) {
  web::Extension extension;
  extension.name = kCadExtensionName;
  extension.code = CadExtensionCode();
  // The handler keeps a reference to the application, so the application must outlive the
  // registered extension too.
  extension.handler = std::make_shared<CADV8Handler>(m_app);
  for (const char* name : kCadBindingOrder)
    extension.globals.push_back(name);
  registrar.register_extension(std::move(extension));
}

void CCADMoudle::BindFunctions(web::Browser&, const web::FrameInfo&) {}

bool CCADMoudle::OnProcessMessage(web::Browser&, web::ProcessId,
                                  const web::ProcessMessage& message) {
  return message.name == kOpenCadFileMessage;
}

}  // namespace pageext
