#include "client/fileext/file_functions.h"

#include <algorithm>
#include <iterator>

namespace fileext {
namespace {

constexpr FileFunction kFunctions[] = {
    {"UploadFile", "ClientParam, ServerInfo, DirInfo, AllowFileExt, FileAttrId", 5,
     CountRule::kExactly},
    {"UploadFileForDWG",
     "ClientParam, ServerInfo, DirInfo, AllowFileExt, FileVer, DwgType, DwgPrintId", 7,
     CountRule::kExactly},
    {"GetLocalFiles", "ServerInfo, DirInfo, AllowFileExt", 3, CountRule::kExactly},
    {"GetLocalFileInfo", "ServerInfo, DirInfo, FileName", 3, CountRule::kExactly},
    {"GetCurrFileSpeal", "", 0, CountRule::kAny},
    {"OpenLocalFile", "ServerInfo, DirInfo, FileName", 3, CountRule::kExactly},
    {"OpenFile", "ClientParam, ServerInfo, FileInfo, IsReadOnly", 4, CountRule::kExactly},
    {"FileRename", "ServerInfo, FileInfo, NewName", 3, CountRule::kExactly},
    {"OpenFileForViewInTmpFolder", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"DrawVerification",
     "ClientParam, ServerInfo, FileInfo, PrintParameter, StandardCheck, PrjInfo, SignPara, "
     "LayersInfo",
     8, CountRule::kExactly},
    {"DownloadFile", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"BindDownloadFile", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"DownloadFileInFlow", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"GetFileNewVerOnFile", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"GetFileNewVerForDownLoadStyle", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"GetFileNewVerForDownLoadFont", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"UploadFileNewVer", "ClientParam, ServerInfo, DirInfo, Files", 4, CountRule::kExactly},
    {"CopyFile", "ServerInfo, DirInfo, Files", 3, CountRule::kExactly},
    {"CutFile", "ServerInfo, DirInfo, Files", 3, CountRule::kExactly},
    {"PasteFile", "ServerInfo, DirInfo, AllowFileExt", 3, CountRule::kExactly},
    {"PasteFileEx", "ServerInfo, DirInfo, AllowFileExt, IsCut", 4, CountRule::kExactly},
    {"CheckHasCopyFile", "", 0, CountRule::kAny},
    {"DeleteFile", "ServerInfo, DirInfo, Files", 3, CountRule::kExactly},
    {"EditDwgTQ", "ClientParam, ServerInfo, Files", 3, CountRule::kExactly},
    {"LocationFolder", "ServerInfo, DirInfo", 2, CountRule::kExactly},
    {"DwgMarkup", "ClientParam, ServerInfo, DirInfo, DwgInfo", 4, CountRule::kExactly},
    {"ReferenceDWG", "ClientParam, ServerInfo, FileInfo, RefRelationInfo, IsNotReadonly", 3,
     CountRule::kAtLeast},
    {"InsertDWG", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"GetXrefFiles", "ClientParam, ServerInfo, FileInfo", 3, CountRule::kExactly},
    {"NewFile",
     "ClientInfo, PrjFTPInfo, TmpFTPInfo, PrjInfo, ZYInfo, DirInfo, StandSet, TKName, newFileInfo",
     9, CountRule::kExactly},
    {"OpenDWG", "ClientParam, ServerInfo, FileInfo, DwgInfo, SetReadonly", 5, CountRule::kExactly},
    {"OpenDWGForViewInTmpFolder", "ClientParam, ServerInfo, FileInfo, DwgInfo", 4,
     CountRule::kExactly},
    {"SetCurPrjInfo", "PrjInfo, StandSet, PrnSet, DocFtp, TKDirInfo, TmpDirInfo", 5,
     CountRule::kAtLeast},
    {"SetFileReadOrWrite", "ServerInfo, FileInfo, IsReadOnly", 3, CountRule::kExactly},
    {"FileCompare", "ClientParam, ServerInfo, File1, File2", 4, CountRule::kExactly},
    {"DownloadHttpFileAndOpen", "UrlOpen", 1, CountRule::kExactly},
    {"setIsNeedRereshList", "isRefresh", 1, CountRule::kExactly},
};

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
static_assert(std::size(kBindingOrder) == std::size(kFunctions));

}  // namespace

std::span<const FileFunction> FileFunctions() {
  return kFunctions;
}

const FileFunction* FindFileFunction(const std::string& name) {
  for (const FileFunction& function : kFunctions)
    if (name == function.name)
      return &function;
  return nullptr;
}

bool CountPasses(const FileFunction& function, size_t given) {
  const size_t required = static_cast<size_t>(function.required);
  switch (function.rule) {
    case CountRule::kExactly:
      return given == required;
    case CountRule::kAtLeast:
      return given >= required;
    case CountRule::kAny:
      return true;
  }
  return false;
}

std::string FileExtensionCode() {
  std::string code = "var FileClient;if (!FileClient)  FileClient = {};(function() {";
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
