// The shell's file operation (SHFileOperation): delete to the recycle folder, copy and
// move, with the shell's own questions and error boxes, which reach the person through
// platform::ui's User.
//
// A replaced target is never lost: the new data is written under a temporary name and
// renamed onto it only when whole, so a failed replacement leaves the old file as it was.
// Only files are copied and moved (the client's callers pass nothing else); delete takes
// folders too.
// Thread: any; the boxes are shown on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/paint/ui_types.h"

namespace platform::shell {

// wFunc values.
inline constexpr ui::Uint FO_MOVE = 0x1;
inline constexpr ui::Uint FO_COPY = 0x2;
inline constexpr ui::Uint FO_DELETE = 0x3;

// fFlags values the callers pass.
inline constexpr ui::Uint FOF_MULTIDESTFILES = 0x1;   // `to` holds one target per source
inline constexpr ui::Uint FOF_SILENT = 0x4;           // no progress (there is none here)
inline constexpr ui::Uint FOF_NOCONFIRMATION = 0x10;  // every question answers Yes
inline constexpr ui::Uint FOF_ALLOWUNDO = 0x40;       // delete moves to the recycle folder
inline constexpr ui::Uint FOF_NOERRORUI = 0x400;      // failures are not shown

// SHFILEOPSTRUCT, with the double-NUL lists as lists of native paths.
struct FileOperation {
  ui::Hwnd owner = ui::kNoWindow;
  ui::Uint func = FO_COPY;
  std::vector<std::string> from;
  // FOF_MULTIDESTFILES: one target path per source; otherwise one folder for all.
  std::vector<std::string> to;
  ui::Uint flags = 0;
};

struct FileOperationResult {
  int code = 0;          // 0, or the Windows error code of the failure that ended it
  bool aborted = false;  // fAnyOperationsAborted: the person said No or Cancel
};

// Runs the operation. A question answered No (delete) or Cancel (replace) ends it with
// code 0 and `aborted`; No to a replace question skips that file only. The first
// failure is shown (unless FOF_NOERRORUI) and ends the rest with its code.
FileOperationResult sh_file_operation(const FileOperation& operation);

// The shell's texts.
inline constexpr const char* kDeleteOneQuestion = "确实要把“%s”放入回收站吗？";
inline constexpr const char* kDeleteManyQuestion = "确实要把这 %d 项放入回收站吗？";
inline constexpr const char* kDeleteOneForeverQuestion = "确实要永久性地删除“%s”吗？";
inline constexpr const char* kDeleteManyForeverQuestion = "确实要永久性地删除这 %d 项吗？";
inline constexpr const char* kDeleteOneCaption = "删除文件";
inline constexpr const char* kDeleteManyCaption = "删除多个项目";
inline constexpr const char* kReplaceQuestion =
    "此文件夹已包含一个名为“%s”的文件。\n\n是否要用此文件替换现有文件？";
inline constexpr const char* kReplaceCaption = "确认文件替换";
inline constexpr const char* kDeleteFailure = "无法删除“%s”：%s";
inline constexpr const char* kCopyFailure = "无法复制“%s”：%s";
inline constexpr const char* kMoveFailure = "无法移动“%s”：%s";
inline constexpr const char* kDeleteFailureCaption = "删除文件时出错";
inline constexpr const char* kCopyFailureCaption = "复制文件时出错";
inline constexpr const char* kMoveFailureCaption = "移动文件时出错";

}  // namespace platform::shell
