// The resources of the download dialogs: template 3218, the header picture 170 and the
// string table entries they show. Thread: any; registered before the first dialog.
#pragma once

inline constexpr int IDD_PROGRESS = 3218;
inline constexpr int IDB_PROGRESS_HEADER = 170;
inline constexpr int IDC_PROGRESS_BAR = 1004;
inline constexpr int IDC_PROGRESS_STATUS = 1006;
inline constexpr int IDC_PROGRESS_LABEL = 1007;
inline constexpr int IDC_PROGRESS_NAME = 1008;
inline constexpr int IDC_PROGRESS_STOP = 1009;

// The header picture, 24-bit.
inline constexpr int kProgressHeaderWidthPx = 400;
inline constexpr int kProgressHeaderHeightPx = 40;

// String table entries.
inline constexpr int IDS_STOP_QUESTION = 661;
inline constexpr int IDS_UPLOAD_TITLE = 664;
inline constexpr int IDS_DOWNLOAD_TITLE = 665;
inline constexpr int IDS_CONNECTING = 666;
inline constexpr int IDS_HTTP_UNUSABLE = 668;
inline constexpr int IDS_CREATE_FAILED = 669;
inline constexpr int IDS_PROGRESS_BYTES = 670;
inline constexpr int IDS_PROGRESS_KB = 671;
inline constexpr int IDS_LOCAL_DRIVE_MISSING = 678;
inline constexpr int IDS_REMOTE_MISSING = 679;
inline constexpr int IDS_ABORTED = 680;
inline constexpr int IDS_HTTP_ERROR_PAGE = 683;
inline constexpr int IDS_PROGRESS_MB = 684;
// The FTP worker's texts.
inline constexpr int IDS_SOCKET_START_FAILED = 616;
inline constexpr int IDS_LOGON_FAILED = 617;
inline constexpr int IDS_DOWNLOAD_FAILED = 623;

// Texts that are not in the string table.
inline constexpr const char* kNetworkStartFailed = "初始化网络失败！";
inline constexpr const char* kFtpDownloading = "正在下载[%s]...";
inline constexpr const char* kHeaderFormat = "%s [%d/%d] '%s'";
inline constexpr const char* kCaptionDownload = "下载";
inline constexpr const char* kCaptionUpdate = "下载更新";
// A file server descriptor whose transfer type no transport of the dialog takes (an
// unknown number, or a descriptor that did not read): the type.
inline constexpr const char* kUnknownTransferFormat =
    "无法识别文件服务器的传输方式[%d]，文件没有下载！";
// An FTP transfer whose data connection came from another host than the file server's:
// that host, then the server.
inline constexpr const char* kForeignDataPeerFormat =
    "拒绝了来自[%s]的数据连接：只有文件服务器[%s]可以连接，传输已停止！";

// Adds the template, the picture and the strings (once).
void RegisterProgressResources();
