// SYSV8Handler: the requests through which a page opens something outside itself.
#include <charconv>

#include "client/app/atelion_app.h"
#include "client/files/document_opening.h"
#include "client/pageext/page_codes.h"
#include "client/pageext/sys_moudle.h"
#include "common/encoding/text_encoding.h"
#include "platform/shell/shell.h"
#include "platform/text/case.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace pageext {
namespace {

namespace win = platform::win;

// The only addresses openBrowser hands to the shell: anything else could start a program.
constexpr std::string_view kWebSchemes[] = {"http://", "https://"};

bool IsWebAddress(const std::string& text) {
  for (std::string_view scheme : kWebSchemes)
    if (text.size() > scheme.size() &&
        platform::text::equals_ignore_case(std::string_view(text).substr(0, scheme.size()), scheme))
      return true;
  return false;
}

// The leading decimal digits of a text as a number; 0 without any (or beyond the range).
int LeadingNumber(const std::string& text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  (void)end;
  return error == std::errc() && number >= 0 ? number : 0;
}

}  // namespace

std::string NormaliseModifyTime(std::string text) {
  for (char& c : text) {
    if (c == 'T')
      c = ' ';
    else if (c == '/')
      c = '-';
  }
  const size_t dot = text.find('.');
  if (dot != std::string::npos)
    text.resize(dot);
  return text;
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/") == std::string::npos;
}

bool SYSV8Handler::OpenApp(const Args& arguments) {
  const std::string& name = arguments[0].as_string();
  if (!name.empty())
    (void)OpenApplication(name);
  return true;
}

bool SYSV8Handler::OpenDesign(const Args& arguments) {
  const std::string& title = arguments[0].as_string();
  if (title.empty())
    return true;
  // The design window, with its controls, belongs to the main thread: it is made there,
  // with the page's title, while the page waits.
  m_app.m_strRequestTitle = title;
  if (m_app.m_hMainWnd != win::kNoWindow)
    (void)win::send_message(m_app.m_hMainWnd, WM_CLIENT_COMMAND, kCodeOpenDesign,
                            kOpenDesignRequestTitle);
  return true;
}

bool SYSV8Handler::OpenViewer(const Args& arguments, int code) {
  m_app.m_nViewFileType = arguments[0].as_int();
  m_app.m_strRequestTitle = arguments[1].as_string();
  m_app.m_strRequestUrl = arguments[2].as_string();
  m_app.m_strFtpInfo = arguments[3].as_string();
  if (code == kCodeOpenDwgViewer) {
    // The viewer works from the file's address alone.
    m_app.m_strViewerModifyTime.clear();
    m_app.m_strViewerLocalFile.clear();
  }
  SendClientCode(code);
  return true;
}

bool SYSV8Handler::ViewDwgViewer(const Args& arguments, int code) {
  m_app.m_nViewFileType = arguments[0].as_int();
  const std::string& file_name = arguments[1].as_string();
  m_app.m_strRequestTitle = file_name;
  m_app.m_strRequestUrl = arguments[2].as_string();
  if (m_app.m_strRequestUrl.empty()) {
    platform::ui::app_message_box(kEmptyFileUrlText, platform::ui::MB_OK);
    return false;
  }
  m_app.m_strFtpInfo = arguments[3].as_string();
  m_app.m_strViewerModifyTime = NormaliseModifyTime(arguments[7].as_string());
  // A name that is no plain file name would put the local copy outside its folder.
  std::string folder;
  if (IsPlainFileName(file_name))
    folder = m_app.GetLocalFolderPath(arguments[5].as_string(), arguments[6].as_string());
  if (folder.empty()) {
    m_app.m_strViewerModifyTime.clear();
    m_app.m_strViewerLocalFile.clear();
  } else {
    if (folder.back() != '/')
      folder += '/';
    m_app.m_strViewerLocalFile = folder + file_name;
  }
  SendClientCode(code);
  return true;
}

bool SYSV8Handler::OpenIE(const Args& arguments) {
  m_app.m_nWindowShowType = arguments[2].as_int();
  m_app.m_nWindowWidth = arguments[3].as_int();
  m_app.m_nWindowHeight = arguments[4].as_int();
  m_app.m_strRequestUrl = arguments[0].as_string();
  m_app.m_strRequestTitle = arguments[1].as_string();
  SendClientCode(kCodeOpenIE);
  return true;
}

bool SYSV8Handler::OpenTabView(const Args& arguments) {
  m_strText = arguments[0].as_string();
  if (m_app.m_hMainWnd != win::kNoWindow)
    // The main window answers with its single-document box and does not read the text.
    (void)win::post_message(m_app.m_hMainWnd, WM_CLIENT_COMMAND, kCodeOpenTab,
                            reinterpret_cast<win::LParam>(&m_strText));
  return true;
}

bool SYSV8Handler::OpenBrowser(const Args& arguments) {
  m_strText = arguments[0].as_string();
  if (!IsWebAddress(m_strText))
    return true;
  platform::shell::ShellOpen open;
  open.verb = "open";
  open.file = m_strText;
  // The user's browser reports its own failure.
  (void)platform::shell::shell_execute(open);
  return true;
}

bool SYSV8Handler::SelLocalPath(Value* retval) {
  std::optional<std::string> folder =
      platform::ui::folder_dialog(win::kNoWindow, kSelectFolderTitle);
  *retval = Value::string(folder.value_or(std::string()));
  return true;
}

bool SYSV8Handler::SelFTPInfo(const Args& arguments) {
  std::string text = arguments[0].as_string();
  // An empty text stays empty; anything else is decoded leniently, whatever it yields.
  if (!text.empty())
    (void)DecodeBase64Text(text);
  m_app.m_strFtpInfo = text;
  return true;
}

bool SYSV8Handler::FTPDownFile(const Args& arguments) {
  const std::string& remote = arguments[1].as_string();
  const size_t slash = remote.rfind('/');
  const std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
  // The name becomes the last part of a local path: it must not lead out of the folder.
  if (!IsPlainFileName(name))
    return true;
  std::string folder = arguments[0].as_string();
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  m_app.m_strFtpRemoteFile = remote;
  m_app.m_strViewerLocalFile = folder + name;
  SendClientCode(kCodeFtpDownload);
  return true;
}

bool SYSV8Handler::ImportArcFiles(const Args& arguments) {
  m_app.m_strArcConnCmd = arguments[0].as_string();
  m_app.m_nCurDirId = LeadingNumber(arguments[1].as_string());
  m_app.m_strArcUserCode = arguments[2].as_string();
  m_app.m_strArcOpParam = arguments[3].as_string();
  SendClientCode(kCodeImportArc);
  return true;
}

}  // namespace pageext
