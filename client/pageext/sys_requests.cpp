// SYSV8Handler: the requests through which a page opens something outside itself.
#include <charconv>
#include <optional>

#include "client/app/atelion_app.h"
#include "client/app/main_window_codes.h"
#include "client/app/page_request.h"
#include "client/app/shell_open.h"
#include "client/exchange/document_opening.h"
#include "client/pageext/sys_moudle.h"
#include "client/sysutil/local_name.h"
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
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), number);
  return read.ec == std::errc() && number >= 0 ? number : 0;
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

bool SYSV8Handler::OpenApp(const Args& arguments) {
  const std::string& name = arguments[0].as_string();
  if (!name.empty())
    // False only after the question for the program's setting.
    (void)OpenApplication(name);
  return true;
}

bool SYSV8Handler::OpenDesign(const Args& arguments) {
  const std::string& title = arguments[0].as_string();
  if (title.empty())
    return true;
  // The design window, with its controls, belongs to the main thread: it is made there,
  // with the page's title, while the page waits.
  PageRequest request;
  request.Set(&CAtelionApp::m_strRequestTitle, title).Param(kDesignTitleFromRequest);
  SendClientCode(CLCMD_OPEN_DESIGN, std::move(request));
  return true;
}

bool SYSV8Handler::OpenViewer(const Args& arguments, int code) {
  PageRequest request;
  request.Set(&CAtelionApp::m_nViewFileType, arguments[0].as_int())
      .Set(&CAtelionApp::m_strRequestTitle, arguments[1].as_string())
      .Set(&CAtelionApp::m_strRequestUrl, arguments[2].as_string())
      .Set(&CAtelionApp::m_strFtpInfo, arguments[3].as_string());
  if (code == CLCMD_OPEN_DWG_VIEWER) {
    // The viewer works from the file's address alone.
    request.Set(&CAtelionApp::m_strViewerModifyTime, "")
        .Set(&CAtelionApp::m_strViewerLocalFile, "");
  }
  SendClientCode(code, std::move(request));
  return true;
}

bool SYSV8Handler::ViewDwgViewer(const Args& arguments, int code) {
  const std::string& file_name = arguments[1].as_string();
  const std::string& url = arguments[2].as_string();
  PageRequest request;
  request.Set(&CAtelionApp::m_nViewFileType, arguments[0].as_int())
      .Set(&CAtelionApp::m_strRequestTitle, file_name)
      .Set(&CAtelionApp::m_strRequestUrl, url);
  if (url.empty()) {
    platform::ui::app_message_box(kEmptyFileUrlText, platform::ui::MB_OK);
    // Nothing is opened, but what was read so far stays stored. The message only stores:
    // its answer is always 0.
    (void)SendPageRequest(m_app, kMainThreadCallMessage, 0, std::move(request));
    return false;
  }
  request.Set(&CAtelionApp::m_strFtpInfo, arguments[3].as_string());
  // A name Windows could not hold would put the local copy outside its folder.
  std::string folder;
  if (LocalName::IsValid(file_name))
    folder = m_app.GetLocalFolderPath(arguments[5].as_string(), arguments[6].as_string());
  if (folder.empty()) {
    request.Set(&CAtelionApp::m_strViewerModifyTime, "")
        .Set(&CAtelionApp::m_strViewerLocalFile, "");
  } else {
    if (folder.back() != '/')
      folder += '/';
    request.Set(&CAtelionApp::m_strViewerModifyTime, NormaliseModifyTime(arguments[7].as_string()))
        .Set(&CAtelionApp::m_strViewerLocalFile, folder + file_name);
  }
  SendClientCode(code, std::move(request));
  return true;
}

bool SYSV8Handler::OpenIE(const Args& arguments) {
  PageRequest request;
  request.Set(&CAtelionApp::m_nWindowShowType, arguments[2].as_int())
      .Set(&CAtelionApp::m_nWindowWidth, arguments[3].as_int())
      .Set(&CAtelionApp::m_nWindowHeight, arguments[4].as_int())
      .Set(&CAtelionApp::m_strRequestUrl, arguments[0].as_string())
      .Set(&CAtelionApp::m_strRequestTitle, arguments[1].as_string());
  SendClientCode(CLCMD_OPEN_IE, std::move(request));
  return true;
}

bool SYSV8Handler::OpenTabView(const Args& arguments) {
  m_strText = arguments[0].as_string();
  // The main window answers with its single-document box and does not read the text.
  PostClientCode(CLCMD_OPEN_TAB, PageRequest());
  return true;
}

bool SYSV8Handler::OpenBrowser(const Args& arguments) {
  m_strText = arguments[0].as_string();
  if (!IsWebAddress(m_strText))
    return true;
  platform::shell::ShellOpen open;
  open.verb = "open";
  open.file = m_strText;
  // An address nothing could open is told; the page hears nothing either way.
  (void)ShellOpenOrTell(open, m_app.m_hMainWnd);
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
    (void)DecodeBase64Text(text);  // false only for "", which is not decoded
  // Sent, so that it is there before any request of a later call.
  PageRequest request;
  request.Set(&CAtelionApp::m_strFtpInfo, text);
  (void)SendPageRequest(m_app, kMainThreadCallMessage, 0, std::move(request));  // always 0
  return true;
}

bool SYSV8Handler::FTPDownFile(const Args& arguments) {
  const std::string& folder = arguments[0].as_string();
  const std::string& remote = arguments[1].as_string();
  const size_t slash = remote.rfind('/');
  // The name becomes the last part of a local path: one Windows could not hold could
  // lead out of the folder. Without a folder the copy would land in the working folder.
  const std::optional<LocalName> name =
      LocalName::From(slash == std::string::npos ? remote : remote.substr(slash + 1));
  if (folder.empty() || !name)
    return ShowArgumentInfo("FTPDownFile", arguments);
  PageRequest request;
  request.Set(&CAtelionApp::m_strFtpRemoteFile, remote)
      .Set(&CAtelionApp::m_strViewerLocalFile, name->In(folder));
  SendClientCode(CLCMD_FTP_DOWNLOAD, std::move(request));
  return true;
}

bool SYSV8Handler::ImportArcFiles(const Args& arguments) {
  PageRequest request;
  request.Set(&CAtelionApp::m_strArcConnCmd, arguments[0].as_string())
      .Set(&CAtelionApp::m_nCurDirId, LeadingNumber(arguments[1].as_string()))
      .Set(&CAtelionApp::m_strArcUserCode, arguments[2].as_string())
      .Set(&CAtelionApp::m_strArcOpParam, arguments[3].as_string());
  SendClientCode(CLCMD_IMPORT_ARC, std::move(request));
  return true;
}

}  // namespace pageext
