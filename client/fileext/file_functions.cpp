/*
 * Turns a page's call to a named file function into a call on FileV8Handler, driven by one
 * constant table. The same rows produce the script text that declares the functions and decide how
 * a call is checked, run and answered, so the name a script calls and the name looked up natively
 * come from one string. A call passes through lookup, trimming of trailing undefined values, the
 * count test and the row's handler, in that order, because handlers index their arguments without
 * testing the size. A second list holds the same functions in the order for globals and has to be
 * kept in step by hand.
 */
#include "client/fileext/file_functions.h"

#include <algorithm>
#include <iterator>

#include "client/fileext/file_v8_handler.h"

namespace fileext {
namespace {

// Row order is the member order in the extension text. The required count stands apart from the
// parameter text: ReferenceDWG names five parameters but accepts three or more. Rows that share a
// handler differ by the number they pass: HandleOpenFile gets 0 from OpenFile, 1 from InsertDWG, 2
// from ReferenceDWG and 3 from OpenDWG. The lambdas capture nothing, which is what lets them
// convert to the plain function pointer in FileFunction.
constexpr FileFunction kFunctions[] = {
    {"UploadFile", "ClientParam, ServerInfo, DirInfo, AllowFileExt, FileAttrId", 5,
     CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleUploadFile(c.arguments); }},
    {"UploadFileForDWG",
     "ClientParam, ServerInfo, DirInfo, AllowFileExt, FileVer, DwgType, DwgPrintId", 7,
     CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleUploadFileForDWG(c.arguments); }},
    {"GetLocalFiles", "ServerInfo, DirInfo, AllowFileExt", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) {
       // HandleGetLocalFiles reads the folder description from the first argument and the server's
       // from the second, whatever the parameter text calls them. Its listing goes into retval, so
       // the row has to stay kOwn.
       return h.HandleGetLocalFiles(c.arguments, c.retval);
     }},
    {"GetLocalFileInfo", "ServerInfo, DirInfo, FileName", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) {
       // Here the server description comes first and the folder second, the reverse of
       // GetLocalFiles. An entry that does not exist is answered with empty text and still counts
       // as handled.
       return h.HandleGetLocalFileInfo(c.arguments, c.retval);
     }},
    {"GetCurrFileSpeal", "", 0, CountRule::kAny, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleGetCurrFileSpeal(c.retval); }},
    {"OpenLocalFile", "ServerInfo, DirInfo, FileName", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleOpenLocalFile(c.arguments); }},
    {"OpenFile", "ClientParam, ServerInfo, FileInfo, IsReadOnly", 4, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleOpenFile(c.arguments, 0); }},
    {"FileRename", "ServerInfo, FileInfo, NewName", 3, CountRule::kExactly,
     FileAnswer::kTrueOrFalse,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleFileRename(c.arguments); }},
    {"OpenFileForViewInTmpFolder", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) {
       // The 0 and the 3 passed by OpenDWGForViewInTmpFolder are the same numbers OpenFile and
       // OpenDWG give HandleOpenFile.
       return h.HandleOpenForViewInTmpFolder(c.arguments, 0);
     }},
    {"DrawVerification",
     "ClientParam, ServerInfo, FileInfo, PrintParameter, StandardCheck, PrjInfo, SignPara, "
     "LayersInfo",
     8, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleDrawVerification(c.arguments); }},
    {"DownloadFile", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleDownloadFile(c.arguments, 0); }},
    {"BindDownloadFile", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleDownloadFile(c.arguments, 2); }},
    {"DownloadFileInFlow", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleDownloadFile(c.arguments, 1); }},
    {"GetFileNewVerOnFile", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleGetFileNewVer(c.arguments, 0); }},
    {"GetFileNewVerForDownLoadStyle", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleGetFileNewVer(c.arguments, 2); }},
    {"GetFileNewVerForDownLoadFont", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleGetFileNewVer(c.arguments, 1); }},
    {"UploadFileNewVer", "ClientParam, ServerInfo, DirInfo, Files", 4, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleUploadFileNewVer(c.arguments); }},
    {"CopyFile", "ServerInfo, DirInfo, Files", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleCopyFile(c.arguments); }},
    {"CutFile", "ServerInfo, DirInfo, Files", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleCopyFile(c.arguments); }},
    {"PasteFile", "ServerInfo, DirInfo, AllowFileExt", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandlePasteFile(c.arguments); }},
    {"PasteFileEx", "ServerInfo, DirInfo, AllowFileExt, IsCut", 4, CountRule::kExactly,
     FileAnswer::kFalseUnlessDone,
     [](FileV8Handler& h, const FileCall& c) { return h.HandlePasteFile(c.arguments); }},
    {"CheckHasCopyFile", "", 0, CountRule::kAny, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleCheckHasCopyFile(c.retval); }},
    {"DeleteFile", "ServerInfo, DirInfo, Files", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleDeleteFile(c.arguments); }},
    {"EditDwgTQ", "ClientParam, ServerInfo, Files", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleEditDwgTQ(c.arguments); }},
    {"LocationFolder", "ServerInfo, DirInfo", 2, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleLocationFolder(c.arguments); }},
    {"DwgMarkup", "ClientParam, ServerInfo, DirInfo, DwgInfo", 4, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleDwgMarkup(c.arguments); }},
    {"ReferenceDWG", "ClientParam, ServerInfo, FileInfo, RefRelationInfo, IsNotReadonly", 3,
     CountRule::kAtLeast, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleOpenFile(c.arguments, 2); }},
    {"InsertDWG", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleOpenFile(c.arguments, 1); }},
    {"GetXrefFiles", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleGetXrefFiles(c.arguments); }},
    {"NewFile",
     "ClientInfo, PrjFTPInfo, TmpFTPInfo, PrjInfo, ZYInfo, DirInfo, StandSet, TKName, newFileInfo",
     9, CountRule::kExactly, FileAnswer::kTrueOrFalse,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleNewFile(c.arguments); }},
    {"OpenDWG", "ClientParam, ServerInfo, FileInfo, DwgInfo, SetReadonly", 5, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleOpenFile(c.arguments, 3); }},
    {"OpenDWGForViewInTmpFolder", "ClientParam, ServerInfo, FileInfo, DwgInfo", 4,
     CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) {
       return h.HandleOpenForViewInTmpFolder(c.arguments, 3);
     }},
    {"SetCurPrjInfo", "PrjInfo, StandSet, PrnSet, DocFtp, TKDirInfo, TmpDirInfo", 5,
     CountRule::kAtLeast, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleSetCurPrjInfo(c.passed); }},
    {"SetFileReadOrWrite", "ServerInfo, FileInfo, IsReadOnly", 3, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleSetFileReadOrWrite(c.arguments); }},
    {"FileCompare", "ClientParam, ServerInfo, File1, File2", 4, CountRule::kExactly,
     FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleFileCompare(c.arguments); }},
    {"DownloadHttpFileAndOpen", "UrlOpen", 1, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) {
       return h.HandleDownloadHttpFileAndOpen(c.arguments);
     }},
    {"setIsNeedRereshList", "isRefresh", 1, CountRule::kExactly, FileAnswer::kOwn,
     [](FileV8Handler& h, const FileCall& c) { return h.HandleSetIsNeedRefreshList(c.arguments); }},
};

// This order differs from the table's: UploadFileForDWG is second there and near the end here. The
// entries are separate strings, so a renamed function has to be renamed in both places.
constexpr const char* kBindingOrder[] = {
    "UploadFile",
    "GetLocalFiles",
    "GetLocalFileInfo",
    "GetCurrFileSpeal",
    "OpenLocalFile",
    "OpenFile",
    "OpenFileForViewInTmpFolder",
    "DrawVerification",
    "DownloadFile",
    "BindDownloadFile",
    "DownloadFileInFlow",
    "GetFileNewVerOnFile",
    "GetFileNewVerForDownLoadStyle",
    "GetFileNewVerForDownLoadFont",
    "UploadFileNewVer",
    "CopyFile",
    "CutFile",
    "PasteFile",
    "PasteFileEx",
    "CheckHasCopyFile",
    "DeleteFile",
    "LocationFolder",
    "DwgMarkup",
    "InsertDWG",
    "ReferenceDWG",
    "GetXrefFiles",
    "NewFile",
    "OpenDWG",
    "OpenDWGForViewInTmpFolder",
    "SetCurPrjInfo",
    "SetFileReadOrWrite",
    "FileCompare",
    "EditDwgTQ",
    "UploadFileForDWG",
    "DownloadHttpFileAndOpen",
    "setIsNeedRereshList",
    "FileRename",
};
// A function added to only one list stops the build. Only the lengths are compared, so a misspelt
// or doubled name still compiles.
static_assert(std::size(kBindingOrder) == std::size(kFunctions));

// The script's members pass every parameter on, so a call with fewer arguments arrives
// with undefined ones at the end: those were not given.
std::vector<platform::web::Value> GivenArguments(const std::vector<platform::web::Value>& passed) {
  std::vector<platform::web::Value> given = passed;
  // Only the tail is trimmed, so positions never shift: (a, undefined, c, undefined) becomes three
  // values with the gap kept and counted. The empty test comes first because back() on an empty
  // vector is undefined behaviour, and a call with nothing given ends up there.
  while (!given.empty() && given.back().is_undefined())
    given.pop_back();
  return given;
}

}  // namespace

bool FileV8Handler::execute(const std::string& name,
                            const std::vector<platform::web::Value>& passed,
                            platform::web::Value* retval, std::string*,
                            const platform::web::CallContext&) {
  const FileFunction* function = FindFileFunction(name);
  // An unknown name leaves retval untouched.
  if (function == nullptr)
    return false;
  const Args arguments = GivenArguments(passed);
  // Set before the count test because a refused count returns without reaching the assignment
  // below. PasteFileEx with three arguments therefore answers "false", while FileRename with two
  // leaves the value as it came.
  if (function->answer == FileAnswer::kFalseUnlessDone)
    *retval = platform::web::Value::string("false");
  // This guards the handlers' indexing: HandleGetLocalFiles reads arguments[2] directly and relies
  // on exactly three being there.
  if (!CountPasses(*function, arguments.size()))
    return ShowArgumentError(name, arguments);
  // FileCall holds references to both lists, and the trimmed one is local to this function, so a
  // handler must not keep them after it returns. SetCurPrjInfo is the row that takes the untrimmed
  // list.
  const bool handled = function->handle(*this, FileCall{arguments, passed, retval});
  // For kFalseUnlessDone this replaces the early "false" once the handler succeeds. The kOwn rows
  // are skipped, or the listing from GetLocalFiles would be overwritten. The answer is text, not a
  // boolean, and in script the string "false" is truthy, so a page has to compare it.
  if (function->answer != FileAnswer::kOwn)
    *retval = platform::web::Value::string(handled ? "true" : "false");
  return handled;
}

std::span<const FileFunction> FileFunctions() {
  return kFunctions;
}

// The result points into the constant table, so it stays valid for the whole run and the caller
// does not own it.
const FileFunction* FindFileFunction(const std::string& name) {
  for (const FileFunction& function : kFunctions)
    if (name == function.name)
      return &function;
  return nullptr;
}

bool CountPasses(const FileFunction& function, size_t given) {
  // The cast keeps the comparisons unsigned, so a row's required count must not be negative: it
  // would turn into a huge number.
  const size_t required = static_cast<size_t>(function.required);
  switch (function.rule) {
    case CountRule::kExactly:
      return given == required;
    // With ReferenceDWG's three, two arguments fail while three, five or six pass. There is no
    // upper limit.
    case CountRule::kAtLeast:
      return given >= required;
    // The row's required number plays no part here, so CheckHasCopyFile runs even when the script
    // passes extra values.
    case CountRule::kAny:
      return true;
  }
  // Reached only by a value outside the enum, which is refused.
  return false;
}

std::string FileExtensionCode() {
  std::string code = "var FileClient;if (!FileClient)  FileClient = {};(function() {";
  // The parameter text is used twice, as the declaration and as the argument list, so it must be a
  // valid list of script identifiers. For CopyFile the member becomes FileClient.CopyFile =
  // function(ServerInfo, DirInfo, Files), which declares the native CopyFile and returns its
  // result for the same three names. Values beyond the named parameters are not passed on.
  for (const FileFunction& f : kFunctions)
    code += std::string("  FileClient.") + f.name + " = function(" + f.parameters +
            ") {    native function " + f.name + "();    return " + f.name + "(" + f.parameters +
            ");  };";
  code += "})();";
  return code;
}

std::vector<std::string> FileGlobalsInBindingOrder() {
  return {std::begin(kBindingOrder), std::end(kBindingOrder)};
}

}  // namespace fileext
