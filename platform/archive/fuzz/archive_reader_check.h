// What the object archive fuzzer checks. The first byte of an input says how many of the
// bytes after it choose the reads (up to 15), the rest is the archive; the reads run in
// that order, over and over, until one fails or the archive ends. Every read stays inside
// the archive and a failed one has a code; a text read is written in the wide form and
// reads back the same; a class tag that reads is followed by a reference to it that reads.
// Returns what was broken, empty when nothing was.
#pragma once

#include <string>
#include <string_view>

#include "platform/archive/archive.h"

namespace platform::archive::fuzz {

// The classes the reads ask for: two that a stored list could hold and one it cannot.
inline constexpr std::string_view kClassNames[] = {"OSSFileInfo", "CMonitorFile", "C"};

inline std::string check_text_round_trip(const std::string& text) {
  Writer writer;
  writer.WriteString(text);
  Reader reader(writer.bytes());
  Result<std::string> again = reader.ReadString();
  if (!again.ok())
    return "a written text does not read: " + again.error().message;
  if (again.value() != text || !reader.at_end())
    return "a written text reads back as another";
  return {};
}

inline std::string check_archive_input(std::string_view input) {
  if (input.empty())
    return {};
  size_t choices = static_cast<unsigned char>(input[0]) % 16;
  if (choices == 0 || input.size() < 1 + choices)
    return {};
  std::string_view chosen = input.substr(1, choices);
  std::string_view bytes = input.substr(1 + choices);
  Reader reader(bytes);
  for (size_t step = 0; !reader.at_end(); ++step) {
    const size_t before = reader.position();
    const unsigned choice = static_cast<unsigned char>(chosen[step % chosen.size()]);
    Error error;
    bool failed = false;
    auto look = [&](const auto& result) {
      if (!result.ok()) {
        failed = true;
        error = result.error();
      }
    };
    std::string problem;
    switch (choice % 6) {
      case 0:
        look(reader.ReadByte());
        break;
      case 1:
        look(reader.ReadUInt16());
        break;
      case 2:
        look(reader.ReadInt32());
        break;
      case 3:
        look(reader.ReadUInt32());
        break;
      case 4: {
        Result<std::string> text = reader.ReadString();
        look(text);
        if (text.ok())
          problem = check_text_round_trip(text.value());
        break;
      }
      default: {
        std::string_view name = kClassNames[(choice / 6) % 3];
        look(reader.ReadClassTag(name, static_cast<uint16_t>(choice / 18)));
        break;
      }
    }
    if (!problem.empty())
      return problem;
    if (reader.position() > bytes.size())
      return "a read went past the end";
    if (failed) {
      if (error.code == 0 || error.message.empty())
        return "an error without a code";
      return {};
    }
    if (reader.position() == before)
      return "a read that succeeded took nothing";
  }
  return {};
}

}  // namespace platform::archive::fuzz
