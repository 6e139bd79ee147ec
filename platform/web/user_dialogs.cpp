/*
 * Shows a page's alert, confirm, prompt and save requests as dialogs owned by the browser's
 * window, and turns what the person does into the engine's answer. The first three take their
 * caption from the browser's address at the time of the call, so that the person sees which site
 * is speaking. A cancelled prompt or save comes back as nullopt, a cancelled confirm as false.
 */
#include "platform/web/user_dialogs.h"

#include <filesystem>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/users/message_box.h"
#include "platform/web/browser.h"
#include "platform/web/origin.h"

namespace platform::web {
namespace {

constexpr ui::Uint kChildStyle = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;

// The prompt's dialog keeps the edit's text when OK ends it (the controls go with it).
class PromptDialog : public ui::Dialog {
 public:
  using ui::Dialog::Dialog;
  std::string answer;

 protected:
  // The text must be read before end_dialog, while the edit still exists. Only OK fills the
  // answer.
  void on_ok() override {
    answer = item_text(kPromptEditId);
    end_dialog(ui::IDOK);
  }
};

}  // namespace

std::string engine_dialog_caption(const std::string& url) {
  std::string host = url_host(url);
  if (host.empty())
    return "此网页显示";
  // The port as the address gives it, after the host.
  auto start = url.find(host);
  auto end = start + host.size();
  if (end < url.size() && url[end] == ':') {
    auto stop = url.find_first_of("/?#", end);
    host = url.substr(start, (stop == std::string::npos ? url.size() : stop) - start);
  }
  return host + " 显示";
}

void UserEngineDialogs::alert(Browser& browser, const std::string& message) {
  ui::message_box(browser.window(), message, engine_dialog_caption(browser.url()), ui::MB_OK);
}

bool UserEngineDialogs::confirm(Browser& browser, const std::string& message) {
  // Any result other than IDOK counts as a refusal.
  return ui::message_box(browser.window(), message, engine_dialog_caption(browser.url()),
                         ui::MB_OKCANCEL | ui::MB_DEFBUTTON2) == ui::IDOK;
}

std::optional<std::string> UserEngineDialogs::prompt(Browser& browser, const std::string& message,
                                                     const std::string& default_text) {
  ui::DialogTemplate t;
  t.caption = engine_dialog_caption(browser.url());
  t.rect = {0, 0, 240, 78};
  // Each rectangle is left, top, width and height. The text, the edit and the Cancel button all
  // end at 233 (7 + 226, 183 + 50), which leaves the same margin of 7 on the right of the 240 wide
  // dialog as on the left.
  t.controls = {
      {"Static", message, kPromptTextId, kChildStyle, {7, 7, 226, 20}},
      {"Edit", default_text, kPromptEditId, kChildStyle | ui::ES_AUTOHSCROLL, {7, 32, 226, 14}},
      {"Button", "确定", ui::IDOK, kChildStyle | ui::BS_DEFPUSHBUTTON, {129, 56, 50, 14}},
      {"Button", "取消", ui::IDCANCEL, kChildStyle, {183, 56, 50, 14}},
  };
  PromptDialog dialog(t, browser.window());
  if (dialog.do_modal() != ui::IDOK)
    return std::nullopt;
  // OK on an emptied edit gives "", which callers can tell from the nullopt of a cancelled prompt.
  return dialog.answer;
}

std::optional<std::string> UserEngineDialogs::save_file(Browser& browser,
                                                        const std::string& suggested_path) {
  std::filesystem::path suggested(suggested_path);
  ui::FileDialogRequest request;
  request.owner = browser.window();
  request.open = false;
  request.title = kSaveDialogTitle;
  request.initial_name = suggested.filename().string();
  request.initial_folder = suggested.parent_path().string();
  request.flags = ui::OFN_OVERWRITEPROMPT | ui::OFN_HIDEREADONLY;
  // The path's extension comes with its dot, and the request takes it without: "/tmp/report.pdf"
  // gives folder "/tmp", name "report.pdf" and default extension "pdf".
  auto extension = suggested.extension().string();
  if (!extension.empty())
    request.default_extension = extension.substr(1);
  auto chosen = ui::file_dialog(request);
  if (!chosen || chosen->empty())
    return std::nullopt;
  return chosen->front();
}

}  // namespace platform::web
