// What the command record fuzzer checks: a WM_COPYDATA payload of any size and bytes is
// refused or copied whole; a record that is taken has readable texts, and a text whose bytes
// are code page 936 goes back into a field as the same bytes. Returns what was broken, empty
// when nothing was.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "common/handoff/work_operate_data.h"
#include "platform/text/encoding.h"

namespace handoff::fuzz {

inline std::string check_text_field(const char* field, size_t capacity, std::string_view name) {
  platform::Result<std::string> text = GetRecordText(field, capacity);
  if (!text.ok())
    return std::string(name) + " of a taken record does not read";
  std::string_view stored(field, std::strlen(field));
  if (platform::text::ansi_to_utf8(stored).replaced)
    return {};
  std::string again(capacity, '\x7f');
  if (!SetRecordText(again.data(), capacity, text.value()).ok())
    return std::string(name) + ": the text it read does not go back into its field";
  if (std::string_view(again.c_str()) != stored)
    return std::string(name) + ": the text goes back as other bytes";
  return {};
}

inline std::string check_command_record(std::string_view payload) {
  platform::Result<WorkOperateData> read = ReadWorkOperateData(payload.data(), payload.size());
  if (!read.ok()) {
    if (read.error().code == 0 || read.error().message.empty())
      return "an error without a code";
    return {};
  }
  if (payload.size() != kWorkOperateDataSize)
    return "a payload of " + std::to_string(payload.size()) + " bytes was taken";
  const WorkOperateData& record = read.value();
  if (std::memcmp(&record, payload.data(), kWorkOperateDataSize) != 0)
    return "the record is not the payload's bytes";
  for (std::string problem : {check_text_field(record.szPath, sizeof record.szPath, "szPath"),
                              check_text_field(record.szArg, sizeof record.szArg, "szArg"),
                              check_text_field(record.szText, sizeof record.szText, "szText")}) {
    if (!problem.empty())
      return problem;
  }
  return {};
}

}  // namespace handoff::fuzz
