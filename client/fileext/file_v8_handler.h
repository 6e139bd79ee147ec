// FileV8Handler: the native side of "v8/FileClient", through which the platform's pages
// run their file workflow: opening, inserting and attaching drawings (downloaded when
// missing or stale, with their references, then handed to the main frame), fetching
// newest versions, fonts and plot styles, downloads into a folder the user picks, and
// the local copies' shell, clipboard, attribute and rename functions.
//
// Execute (file_functions.cpp) finds the function by its exact name in the table of
// functions, tests the argument count (the box of ShowArgumentError and undefined for a
// wrong one), runs the function's handler and gives its result; FileRename, PasteFileEx
// and NewFile answer "true" or "false".
//
// Thread: the engine's renderer thread (every call); the transfer dialogs are modal
// there, and requests reach the main frame by messages (client/app/page_request.h).
#pragma once

#include <string>
#include <vector>

#include "platform/web/extension.h"

class CAtelionApp;

namespace fileext {

inline constexpr const char* kArgumentErrorFormat = "获取[%s]参数错误，参数信息如下:\r";
inline constexpr const char* kImportFileCallback = "ClientUI_ImportFile_Callback();";
inline constexpr const char* kFileInUseFormat = "【%s】文件被占用，无法下载！";
inline constexpr const char* kStartAutoCadQuestion =
    "请首先启动AutoCAD再重试此功能！\r是否立即启动？";
inline constexpr const char* kStartRevitQuestion =
    "请首先启动Autodesk Revit再重试此功能！\r是否立即启动？";
inline constexpr const char* kCloseAutoCadText =
    "请首先关闭所有打开的AutoCAD再重试此功能！\r\n提醒：设置字体及打印样式必须在CAD退出的情况下执"
    "行。";
inline constexpr const char* kNothingToDownloadText = "没有需要下载的文件！";
inline constexpr const char* kChooseTargetFolderTitle = "选择下载目标文件夹";
inline constexpr const char* kOverwriteQuestionFormat =
    "【%s】文件已经存在，是否要覆盖？\n提示：选择是将覆盖已存在的文件，选择否将忽略已存在的文件！";
inline constexpr const char* kPasteFailedText = "粘贴失败，请检查文件类型是否正确！";
// The hand-off file of a reference's layer settings.
inline constexpr const char* kRefRelationIniName = "TmpRefRelation.ini";
// The folder of the view functions' copies, under the temporary folder.
inline constexpr const char* kViewFolderName = "Atelion";
inline constexpr const char* kQueuedFileFormat =
    "文件[%s]已经在待同步列表中，请首先完成同步再执行本操作!";
inline constexpr const char* kEngineAddressErrorText = "访问服务地址错误！";
inline constexpr const char* kUploadDoneText = "上传完成！";
inline constexpr const char* kFileExistsFormat = "【%s】文件已经存在，不能新建！";
inline constexpr const char* kCreateFileFailedFormat = "创建文件[%s]失败！";
inline constexpr const char* kSetAttributeFailedFormat = "设置文件[%s]属性失败！";
inline constexpr const char* kCopyFailedText = "复制失败，请稍后重试！";
// A copy that is a symbolic link: what it leads to is never changed by a call (the path).
inline constexpr const char* kLinkedCopyFormat =
    "[%s]是指向其他位置的链接，客户端不会更改它所指向的文件！";
// A rename refused: the folder takes no change (the folder, the name); the name is taken
// (the new name, the old one); any other reason (the old name, the system's reason).
inline constexpr const char* kFolderNotWritableFormat = "文件夹[%s]无法写入，文件[%s]没有改名！";
inline constexpr const char* kRenameTargetExistsFormat = "【%s】文件已经存在，文件[%s]没有改名！";
inline constexpr const char* kRenameFailedFormat = "文件[%s]改名失败：%s";
inline constexpr const char* kDefaultStandTempPath = "/标准文档/标准模板";

// The argument box: the function's name in kArgumentErrorFormat, then "\r\r【", each
// argument's text ("" for one that is no text) and "】"; an OK box owned by the active
// window, captioned with the application's name. Answers false.
bool ShowArgumentError(const std::string& name, const std::vector<platform::web::Value>& arguments);
// Runs the script in the frame of the page whose call is running (queued by the engine
// until the call has returned); nothing outside a call.
void ExecuteJavaScriptInContext(const std::string& script);

class FileV8Handler final : public platform::web::NativeHandler {
 public:
  // `app` must outlive the handler.
  explicit FileV8Handler(CAtelionApp& app) : m_app(app) {}

  bool execute(const std::string& name, const std::vector<platform::web::Value>& arguments,
               platform::web::Value* retval, std::string* exception,
               const platform::web::CallContext& context) override;

  using Args = std::vector<platform::web::Value>;
  // Opening and hand-off (file_open_handlers.cpp). Modes: 0 OpenFile, 1 InsertDWG,
  // 2 ReferenceDWG, 3 OpenDWG; the view functions 0 and 3 (with the view).
  bool HandleOpenFile(const Args& arguments, int mode);
  bool HandleOpenLocalFile(const Args& arguments);
  bool HandleOpenForViewInTmpFolder(const Args& arguments, int mode);
  bool HandleGetCurrFileSpeal(platform::web::Value* retval);
  // Downloads (file_download_handlers.cpp). GetFileNewVer: 0 files, 1 fonts, 2 plot
  // styles; DownloadFile: 0 into a folder, 1 into its subfolders, 2 and bind.
  bool HandleGetFileNewVer(const Args& arguments, int mode);
  bool HandleGetXrefFiles(const Args& arguments);
  bool HandleDownloadFile(const Args& arguments, int mode);
  bool HandleDownloadHttpFileAndOpen(const Args& arguments);
  // Local files and the clipboard (file_local_handlers.cpp).
  bool HandleLocationFolder(const Args& arguments);
  bool HandleDeleteFile(const Args& arguments);
  bool HandleCopyFile(const Args& arguments);
  bool HandlePasteFile(const Args& arguments);
  bool HandleCheckHasCopyFile(platform::web::Value* retval);
  bool HandleSetFileReadOrWrite(const Args& arguments);
  bool HandleFileRename(const Args& arguments);
  // Uploads (file_upload_handlers.cpp).
  bool HandleUploadFile(const Args& arguments);
  bool HandleUploadFileNewVer(const Args& arguments);
  bool HandleUploadFileForDWG(const Args& arguments);
  // A new file from a template (file_template_handlers.cpp).
  bool HandleNewFile(const Args& arguments);
  // The project's labels for the plug-in (file_project_handlers.cpp). Takes the
  // arguments as passed, undefined ones included: the extension text always passes a
  // sixth, and only a call without it takes the default template folder.
  bool HandleSetCurPrjInfo(const Args& passed);
  // The local folder's listing (file_listing_handlers.cpp): the page gets the value.
  bool HandleGetLocalFiles(const Args& arguments, platform::web::Value* retval);
  bool HandleGetLocalFileInfo(const Args& arguments, platform::web::Value* retval);
  // The drawing check and the mark-up (file_check_handlers.cpp).
  bool HandleDrawVerification(const Args& arguments);
  bool HandleDwgMarkup(const Args& arguments);
  // The compare and the title-block update (file_compare_handlers.cpp).
  bool HandleFileCompare(const Args& arguments);
  bool HandleEditDwgTQ(const Args& arguments);
  // Whether the page's list wants a refresh (file_v8_handler.cpp).
  bool HandleSetIsNeedRefreshList(const Args& arguments);

 private:
  CAtelionApp& m_app;
};

}  // namespace fileext
