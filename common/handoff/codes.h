// Command codes of the command record, the plug-in's notice codes and the private
// messages between the client, the control and the plug-in. The numbers cross process
// boundaries and never change.
#pragma once

#include <cstdint>

// Command codes (WorkOperateData::nCmd and the message's dwData).
inline constexpr int32_t WORK_CMD_OPEN_DWG = 1;
inline constexpr int32_t WORK_CMD_REF_DWG = 5;
inline constexpr int32_t WORK_CMD_INSERT_BLOCK = 6;
inline constexpr int32_t WORK_CMD_COMPARE_DWG = 13;
inline constexpr int32_t WORK_CMD_VIEW_DWG = 25;
inline constexpr int32_t WORK_CMD_STD_ATLAS = 40;
inline constexpr int32_t WORK_CMD_DWG_CHECK = 41;
inline constexpr int32_t WORK_CMD_BATCH_PLOT = 42;
inline constexpr int32_t WORK_CMD_EDIT_TQ = 45;
inline constexpr int32_t WORK_CMD_INSERT_LIBBLOCK = 46;
inline constexpr int32_t WORK_CMD_BIND_XREF = 47;
inline constexpr int32_t WORK_CMD_QUERY = 999;
// Asks for the directory id kept for the active drawing; answered by the message result.
inline constexpr int32_t WORK_CMD_GET_DIRID = 54506;

// Notice codes of WM_PLUGIN_NOTIFY (wParam), from the plug-in to the client.
inline constexpr int32_t PLUGIN_NOTIFY_CHECK_DONE = 41;
inline constexpr int32_t PLUGIN_NOTIFY_XREF_SAVED = 43;
inline constexpr int32_t PLUGIN_NOTIFY_DWG_CLOSED = 44;
inline constexpr int32_t PLUGIN_NOTIFY_TQ_UPDATED = 45;
inline constexpr int32_t PLUGIN_NOTIFY_GET_SPECIALTY = 54506;

// Private window messages.
inline constexpr uint32_t WM_PLUGIN_NOTIFY = 11005;   // plug-in to client main window
inline constexpr uint32_t WM_CLIENT_COMMAND = 11015;  // browser thread to main frame
