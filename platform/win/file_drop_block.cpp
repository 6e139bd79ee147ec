#include "platform/win/file_drop_block.h"

#include <cstdint>

#include "platform/text/encoding.h"

namespace platform::win {

std::string file_drop_block(const std::vector<std::string>& paths) {
  std::string block;
  auto put_u32 = [&block](std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      block.push_back(static_cast<char>((value >> shift) & 0xFF));
  };
  put_u32(static_cast<std::uint32_t>(kDropFilesHeaderBytes));
  put_u32(0);  // the point, x and y
  put_u32(0);
  put_u32(0);  // fNC: not in the client area
  put_u32(1);  // fWide
  for (const std::string& path : paths) {
    block += text::utf16_to_le_bytes(text::utf8_to_utf16(path));
    block.append(2, '\0');
  }
  block.append(2, '\0');
  return block;
}

}  // namespace platform::win
