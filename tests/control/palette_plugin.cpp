// A plug-in that stands in for the CAD plug-in's palette until that palette is built:
// it makes the browser control in a palette of the host, opens the start address
// (VISTREL_START_ADDRESS) and prints what the control answered, each command record the
// control sends it and each message box a person would see (answered with its default
// button); at unload it closes the control and ends its apartment, which unloads the
// control's module.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/handoff/work_operate_data.h"
#include "common/vistrelx/vistrel_x.h"
#include "platform/cad/host/cad_host.h"
#include "platform/com/runtime.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/user.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

cad::Host* g_host = nullptr;
std::unique_ptr<com::ApartmentScope> g_apartment;
std::unique_ptr<CVistrelX> g_control;

void say(const std::string& text) {
  g_host->print("[palette] " + text + "\n");
}

// Line breaks of a box text as "\r" and "\n", so that a box is one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text)
    line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return line;
}

// Takes each box's default button and prints it. Boxes come from the browser engine's
// threads too, so it writes to the output itself rather than through the host.
class PrintingUser final : public ui::DefaultUser {
 public:
  int message_box(const ui::MessageBoxRequest& request) override {
    const int answer = ui::DefaultUser::message_box(request);
    std::lock_guard lock(mutex_);
    std::printf("[palette] box %s|%s\n", request.caption.c_str(), OneLine(request.text).c_str());
    std::fflush(stdout);
    return answer;
  }

 private:
  std::mutex mutex_;
};
PrintingUser g_user;

win::LResult OnCopyData(const win::CopyDataStruct& cds) {
  platform::Result<WorkOperateData> record = ReadWorkOperateData(cds.lpData, cds.cbData);
  if (!record.ok()) {
    say("record refused: " + record.error().message);
    return 0;
  }
  const WorkOperateData& data = record.value();
  say("record " + std::to_string(data.nCmd) + " path=" + GetRecordText(data.szPath).value_or("?") +
      " text=" + GetRecordText(data.szText).value_or("?") +
      " param=" + std::to_string(data.nParam) + " ids=" + std::to_string(data.nFileId) + "," +
      std::to_string(data.nPrjId) + "," + std::to_string(data.nDirId));
  return 1;
}

// The captions the process's resource table gives for the compare plug-in's dialogs and the
// control's own, once the control's module is loaded: each must still be its owner's.
std::string dialog_captions() {
  std::string captions;
  for (int id : {200, 201, 202, 203, 3200, 3210}) {
    const std::optional<ui::DialogTemplate> dialog = ui::find_dialog(id);
    captions += " " + std::to_string(id) + "=" + (dialog ? dialog->caption : "none");
  }
  return captions;
}

void init() {
  ui::set_user(&g_user);
  g_apartment = std::make_unique<com::ApartmentScope>();
  g_control = std::make_unique<CVistrelX>();
  cad::PaletteSetOptions options;
  options.title = "Atelion ATELION-STANDARD";
  cad::PaletteSet* set = g_host->palettes().create(options);
  if (!set) {
    say("no palette set");
    return;
  }
  platform::Result<win::Hwnd> palette = set->add_palette(
      "平台", [](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) -> win::LResult {
        if (message == win::WM_COPYDATA && lparam != 0)
          return OnCopyData(*reinterpret_cast<const win::CopyDataStruct*>(lparam));
        // The control fills the palette.
        if (message == win::WM_SIZE && g_control && g_control->control())
          win::move_window(g_control->GetSafeHwnd(), {0, 0, static_cast<int>(lparam & 0xFFFF),
                                                      static_cast<int>((lparam >> 16) & 0xFFFF)});
        return 0;
      });
  if (!palette.ok()) {
    say("no palette");
    return;
  }
  const bool made = g_control->CreateAt(palette.value(), {0, 0, 300, 600}, 193);
  const char* address = std::getenv("VISTREL_START_ADDRESS");
  const long opened = g_control->OpenFile(address ? address : "http://127.0.0.1/");
  say(std::string("control ") + (made ? "made" : "missing") + ", OpenFile " +
      std::to_string(opened) + ", modules " + std::to_string(com::loaded_servers().size()));
  say("dialogs" + dialog_captions());
}

void unload() {
  g_control.reset();
  g_apartment.reset();
  ui::set_user(nullptr);
  say("unloaded, modules " + std::to_string(com::loaded_servers().size()));
}

}  // namespace

extern "C" int acrxEntryPoint(int message, void* packet) {
  g_host = &cad::host_of(packet);
  if (message == cad::kInitAppMsg)
    init();
  else if (message == cad::kUnloadAppMsg)
    unload();
  return cad::kRetOK;
}
