// The command record that the desktop client and the browser control send to the CAD
// plug-in's palette, one record per WM_COPYDATA. It is a wire format shared by a
// 32-bit sender and 64-bit receivers: packed, little-endian, no pointer-sized field.
// Texts are NUL-terminated code page 936 bytes; inside the programs they are UTF-8,
// so they go in and out only through the checked accessors below.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

static_assert(std::endian::native == std::endian::little, "the command record is little-endian");

#pragma pack(push, 1)
struct WorkOperateData {
  int32_t nReserved;    // 0; never set otherwise by a sender, read by no receiver
  int32_t nCmd;         // command code, equal to the message's dwData
  int32_t nParam;       // numeric argument of some codes
  char szPath[2048];    // first text, as a rule a full local file path
  char szReserved[20];  // emptied on construction, otherwise unused
  int32_t nFileId;      // platform file id, -1 when not given
  int32_t nPrjId;       // platform project id
  int32_t nDirId;       // platform directory id of the file
  char szArg[20];       // short text argument
  char szText[2048];    // second text

  // Zero-fills the whole record, then sets the initial values: 0, -1, -1, empty
  // texts, ids -1.
  WorkOperateData();
};
#pragma pack(pop)

inline constexpr uint32_t kWorkOperateDataSize = 4160;

static_assert(sizeof(WorkOperateData) == kWorkOperateDataSize);
static_assert(offsetof(WorkOperateData, nReserved) == 0);
static_assert(offsetof(WorkOperateData, nCmd) == 4);
static_assert(offsetof(WorkOperateData, nParam) == 8);
static_assert(offsetof(WorkOperateData, szPath) == 12);
static_assert(offsetof(WorkOperateData, szReserved) == 2060);
static_assert(offsetof(WorkOperateData, nFileId) == 2080);
static_assert(offsetof(WorkOperateData, nPrjId) == 2084);
static_assert(offsetof(WorkOperateData, nDirId) == 2088);
static_assert(offsetof(WorkOperateData, szArg) == 2092);
static_assert(offsetof(WorkOperateData, szText) == 2112);

// Why a text or a record was refused. The numbers are this list's own.
enum WorkOperateDataError : int {
  kRecordTextTooLong = 1,       // the text does not fit its field with its terminator
  kRecordTextNotAnsi = 2,       // code page 936 cannot represent the text
  kRecordWrongSize = 3,         // cbData is not 4,160 or the data is missing
  kRecordTextUnterminated = 4,  // a text has no terminating zero inside its field
};
constexpr platform::ErrorDomain error_domain_of(WorkOperateDataError) {
  return platform::ErrorDomain::kCommandRecord;
}

// Puts an inside (UTF-8) text into a field as code page 936 bytes with its
// terminator. A text that does not fit, or that the code page cannot represent, is
// refused and the field is left as it was: a cut path would name another file.
platform::Result<void> SetRecordText(char* field, size_t capacity, std::string_view utf8);
template <size_t N>
platform::Result<void> SetRecordText(char (&field)[N], std::string_view utf8) {
  return SetRecordText(field, N, utf8);
}

// The text of a field as inside (UTF-8) text; refused when the field holds no
// terminating zero. Nothing past the field is read.
platform::Result<std::string> GetRecordText(const char* field, size_t capacity);
template <size_t N>
platform::Result<std::string> GetRecordText(const char (&field)[N]) {
  return GetRecordText(field, N);
}

// Copies a received record out of a WM_COPYDATA payload. Refused when cbData is not
// 4,160 or when szPath, szArg or szText lacks its terminator (szReserved is read by
// nobody and not checked).
platform::Result<WorkOperateData> ReadWorkOperateData(const void* data, size_t cbData);
