// The resources of the sync dialog and its upload grid: the string table entries they
// show. Thread: any; registered before the first dialog.
#pragma once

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

// Adds the strings and the icon strip (once); the download dialogs' strings come with them.
void RegisterSyncResources();
