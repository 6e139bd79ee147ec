// The resources of the sync dialog and its upload grid: template 174, the icon strip 176
// and the string table entries they show. Thread: any; registered before the first dialog.
#pragma once

#include "platform/ui/dialogs/resources.h"

// The sync dialog's template and controls.
inline constexpr int IDD_SYNC = 174;
inline constexpr int IDC_SYNC_FRAME = 1053;
inline constexpr int IDC_SYNC_GRID = 1011;
inline constexpr int IDC_SYNC_PROGRESS = 1054;
inline constexpr int IDC_SYNC_CLEAR = 1060;
inline constexpr int IDC_SYNC_DELETE = 1061;
inline constexpr int IDC_SYNC_ALL_OVERWRITE = 1062;
inline constexpr int IDC_SYNC_ALL_NEW_VERSION = 1063;

// The grid's place: the frame 1053 of the template, in dialog units.
inline constexpr platform::ui::DluRect kSyncGridPlace{7, 7, 511, 228};

// The file icons: one strip of 28 icons of 16 x 16 pixels, magenta where transparent.
inline constexpr int IDB_FILE_ICONS = 176;
inline constexpr int kFileIconPx = 16;
inline constexpr int kFileIconCount = 28;

// The grid's column headers.
inline constexpr int IDS_COLUMN_NAME = 103;
inline constexpr int IDS_COLUMN_SIZE = 104;
inline constexpr int IDS_COLUMN_STATUS = 105;
inline constexpr int IDS_COLUMN_PROGRESS = 106;
inline constexpr int IDS_COLUMN_OPERATION = 107;
inline constexpr int IDS_COLUMN_XREF = 7004;
// The size units.
inline constexpr int IDS_SIZE_GB = 7000;
inline constexpr int IDS_SIZE_MB = 7001;
inline constexpr int IDS_SIZE_KB = 7002;
inline constexpr int IDS_SIZE_BYTES = 7003;
// The upload transports' texts (the FTP ones beside the download dialogs' 616, 617, 680).
inline constexpr int IDS_UPLOAD_NET_FAILED = 625;
inline constexpr int IDS_LOCAL_FILE_MISSING = 681;
inline constexpr int IDS_REMOTE_FOLDER_MISSING = 682;

// Adds the template, the strings and the icon strip (once); the download dialogs' strings come with
// them.
void RegisterSyncResources();
