/*
 * Fills, reads and checks the fixed-size command record that travels between processes. A sender
 * constructs a record and puts its texts in with SetRecordText; a receiver passes the raw payload
 * to ReadWorkOperateData and then takes each text out with GetRecordText. Failures come back as
 * error results with a code from the header's list.
 */
#include "common/handoff/work_operate_data.h"

#include <cstring>

#include "platform/text/encoding.h"

WorkOperateData::WorkOperateData() {
  // Has to run before the assignments, which it would otherwise wipe out. It also clears the bytes
  // behind the texts, so no old memory is sent along.
  std::memset(this, 0, sizeof *this);
  nReserved = 0;
  nCmd = -1;
  nParam = -1;
  nFileId = -1;
  nPrjId = -1;
  nDirId = -1;
}

platform::Result<void> SetRecordText(char* field, size_t capacity, std::string_view utf8) {
  // Converted first because the capacity counts code page bytes, not UTF-8 bytes: a Chinese
  // character takes three in UTF-8 but two here.
  platform::text::Converted ansi = platform::text::utf8_to_ansi(utf8);
  if (ansi.replaced) {
    return platform::Error{kRecordTextNotAnsi,
                           "text cannot be represented in code page 936: " + std::string(utf8)};
  }
  // The extra byte is the terminator: a field of 2048 takes at most 2047 bytes of text.
  if (ansi.text.size() + 1 > capacity) {
    return platform::Error{kRecordTextTooLong, "text of " + std::to_string(ansi.text.size()) +
                                                   " bytes does not fit a field of " +
                                                   std::to_string(capacity)};
  }
  // Both refusals lie above this first write, so a refused text leaves the field alone. Bytes
  // behind the new terminator keep their earlier content.
  std::memcpy(field, ansi.text.data(), ansi.text.size());
  field[ansi.text.size()] = '\0';
  return platform::Success{};
}

platform::Result<std::string> GetRecordText(const char* field, size_t capacity) {
  const void* end = std::memchr(field, '\0', capacity);
  if (!end)
    return platform::Error{kRecordTextUnterminated, "text field without a terminating zero"};
  size_t length = static_cast<size_t>(static_cast<const char*>(end) - field);
  return platform::text::ansi_to_utf8(std::string_view(field, length)).text;
}

platform::Result<WorkOperateData> ReadWorkOperateData(const void* data, size_t cbData) {
  // The size must match exactly, since the copy below reads a whole record from the payload.
  if (!data || cbData != kWorkOperateDataSize) {
    return platform::Error{kRecordWrongSize, "command record of " + std::to_string(cbData) +
                                                 " bytes, expected " +
                                                 std::to_string(kWorkOperateDataSize)};
  }
  WorkOperateData record;
  std::memcpy(&record, data, sizeof record);
  // The pair turns each array into a pointer, so its size is taken here, while the array type is
  // still known.
  for (auto [field, size] : {std::pair{record.szPath, sizeof record.szPath},
                             std::pair{record.szArg, sizeof record.szArg},
                             std::pair{record.szText, sizeof record.szText}}) {
    if (!std::memchr(field, '\0', size)) {
      return platform::Error{kRecordTextUnterminated,
                             "command record with a text field without a terminating zero"};
    }
  }
  return record;
}
