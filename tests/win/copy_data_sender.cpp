// A second process that hands a window one record, as another program does: it posts
// WM_PEER_NOTE, then sends the record as WM_COPYDATA and writes the answer to its log.
//   copy_data_sender HWND TEXT LOG_FILE
// The log is written under another name and renamed, so a reader sees all of it or nothing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/messages.h"

namespace win = platform::win;

constexpr win::Uint WM_PEER_NOTE = win::WM_USER + 5;
constexpr std::uintptr_t kRecordKind = 26;

int main(int argc, char** argv) {
  if (argc != 4)
    return 2;
  const auto hwnd = static_cast<win::Hwnd>(std::strtoul(argv[1], nullptr, 10));
  const std::string text = argv[2];
  const std::filesystem::path log = argv[3];
  if (!win::post_message(hwnd, WM_PEER_NOTE, 7, 0).ok())
    return 3;
  win::CopyDataStruct record{kRecordKind, static_cast<std::uint32_t>(text.size()), text.data()};
  win::LResult answer =
      win::send_message(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&record));
  const auto partial = log.string() + ".part";
  FILE* out = std::fopen(partial.c_str(), "w");
  if (!out)
    return 2;
  std::fprintf(out, "ANSWER %ld\n", static_cast<long>(answer));
  std::fclose(out);
  std::filesystem::rename(partial, log);
  return 0;
}
