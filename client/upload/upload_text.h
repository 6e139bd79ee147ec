// The small text functions around the rows of the sync dialog's upload grid: the size
// text, the versioned name a registered file is stored under, the operation chosen in a
// row, the reference cell and the icon of an extension. Thread: any (the size text
// reads the string table, filled before the first dialog).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a row of the queue does with its file; the values are what the dialog stores.
enum UploadOperation : int {
  kUploadNone = 0,        // "不上传", and every text that is no operation
  kUploadNewFile = 1,     // "上传新文件"
  kUploadOverwrite = 2,   // "上传覆盖"
  kUploadNewVersion = 3,  // "生成新版"
};

// The texts of the operation cell.
inline constexpr const char* kOperationNewFile = "上传新文件";
inline constexpr const char* kOperationOverwrite = "上传覆盖";
inline constexpr const char* kOperationNewVersion = "生成新版";
inline constexpr const char* kOperationSkip = "不上传";

// The icon of any extension that the icon table does not name.
inline constexpr int kOtherFileIcon = 27;

// "1024 字节", "1.00 KB", "1024.00 KB", "1.00 MB", "1.00 GB": bytes up to 1 KiB, then
// two decimals of the largest unit the size is above (units from strings 7000-7003).
// The size is 64-bit, so a file of 4 GiB or more shows its own size.
std::string FormatFileSizeText(std::uint64_t bytes);

// "%s-$%d$.%s" of the name's base (up to its last '.'), the version (1 when below 1)
// and its extension: "plan.dwg", 3 gives "plan-$3$.dwg". A name without '.' gives
// "name-$v$".
std::string GetVersionedFileName(const std::string& name, int version);

// The operation of an operation cell's text, compared exactly.
UploadOperation UploadOperationFromText(std::string_view text);

// The icon of bitmap 176 for an upper-case extension ("DWG" 4 ... "WMV" 25, else 27).
int GetFileIconIndex(std::string_view upperExtension);

// The reference cell's text of a drawing's reference information: empty for a drawing
// without references (an empty list, "[]", however spaced), else the information itself.
std::string XrefCellText(const std::string& xrefInfo);
