// The plug-in's string resources, registered with the UI kit at start-up. The ids are
// the plug-in's own and lie clear of Kelvane's (its dialogs 200-203 and its icon).
// Thread: the host's UI thread.
#pragma once

inline constexpr int IDS_PLOT_MANAGER_TITLE = 39039;   // the batch plot manager's title
inline constexpr int IDS_ACOREL_TOOL_CAPTION = 49104;  // the caption of the plug-in's boxes

// Registers what is not registered yet (a reload finds them in place).
void RegisterAcorelResources();
