// The clipboard file list of system_utils.h. The clipboard is platform::win's desktop
// clipboard, which the desktop's processes share (there is no X11 bridge): a list put
// there is what another of the desktop's programs pastes.
#include "client/sysutil/system_utils.h"
#include "platform/win/clipboard.h"
#include "platform/win/file_drop_block.h"

namespace win = platform::win;

namespace {

constexpr const char* kDropEffectFormat = "Preferred DropEffect";
constexpr std::uint32_t kDropEffectCopy = 1;

void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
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
  clipboard.value().set_data(win::CF_HDROP, win::file_drop_block(paths));
  clipboard.value().set_data(dropEffect.value(), std::move(effect));
  return clipboard.value().close().ok();
}
