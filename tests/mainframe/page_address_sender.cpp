// Another program that hands the running client a page address, as WM_COPYDATA 101 with
// the address in UTF-16LE and its NUL:
//   page_address_sender ADDRESS
// Exits 0 once the client answered TRUE, 1 when no client window is there, 2 otherwise.
#include <string>

#include "client/mainframe/main_frame.h"
#include "platform/text/encoding.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace win = platform::win;

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  const win::Hwnd client = win::find_window(std::string(kMainFrameClassName), std::nullopt);
  if (client == win::kNoWindow)
    return 1;
  const std::string bytes =
      platform::text::utf16_to_le_bytes(platform::text::utf8_to_utf16(argv[1]) + u'\0');
  win::CopyDataStruct data{kCopyDataPageAddress, static_cast<std::uint32_t>(bytes.size()),
                           bytes.data()};
  const win::LResult answer =
      win::send_message(client, win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data));
  return answer == 1 ? 0 : 2;
}
