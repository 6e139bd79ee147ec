// The clipboard file list of system_utils.h. The clipboard is platform::win's desktop
// clipboard, which the desktop's processes share (there is no X11 bridge): a list put
// there is what another of the desktop's programs pastes.
#include "client/sysutil/system_utils.h"
#include "platform/text/encoding.h"
#include "platform/win/clipboard.h"

namespace win = platform::win;

namespace {

constexpr const char* kDropEffectFormat = "Preferred DropEffect";
constexpr std::uint32_t kDropEffectCopy = 1;

void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// DROPFILES {pFiles 20, pt 0,0, fNC FALSE, fWide TRUE}, then each path in UTF-16LE with
// its zero, then the empty name that ends the list.
std::string BuildFileDropBlock(const std::vector<std::string>& paths) {
  std::string block;
  PutU32(block, static_cast<std::uint32_t>(win::kDropFilesHeaderBytes));
  PutU32(block, 0);
  PutU32(block, 0);
  PutU32(block, 0);
  PutU32(block, 1);
  for (const std::string& path : paths) {
    block += platform::text::utf16_to_le_bytes(platform::text::utf8_to_utf16(path));
    block.append(2, '\0');
  }
  block.append(2, '\0');
  return block;
}

}  // namespace

bool SetClipboardFiles(const std::vector<std::string>& paths) {
  auto dropEffect = win::register_clipboard_format(kDropEffectFormat);
  if (!dropEffect.ok())
    return false;
  std::string effect;
  PutU32(effect, kDropEffectCopy);
  auto clipboard = win::Clipboard::open(win::kNoWindow);
  if (!clipboard.ok())
    return false;
  clipboard.value().empty();
  clipboard.value().set_data(win::CF_HDROP, BuildFileDropBlock(paths));
  clipboard.value().set_data(dropEffect.value(), std::move(effect));
  return clipboard.value().close().ok();
}
