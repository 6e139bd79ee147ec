// The desktop clipboard's viewer chain and change count, shared by every process of the
// desktop as the Windows clipboard's are by the programs of a session.
//
// The chain is Windows' own protocol: a viewer joins with set_clipboard_viewer, keeps
// the window it answers as its next viewer, and passes WM_DRAWCLIPBOARD and
// WM_CHANGECBCHAIN on to that window with send_message (a WM_CHANGECBCHAIN whose wparam
// is its next viewer makes the lparam its new next instead). After each change of the
// clipboard (a holder that changed it closes it), WM_DRAWCLIPBOARD is sent to the first
// viewer. The desktop also keeps the chain's order in <desktop folder>/clipboard.viewers
// (locked while it changes), so that a viewer whose window is gone is passed over: a gone
// first viewer is skipped, and the viewer before a gone one is sent WM_CHANGECBCHAIN
// (through the chain, from its head) to link past it.
// Thread: any. The messages are sent from the thread that closed the clipboard, after it
// let go of it, so viewers may open the clipboard while they handle them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/result.h"
#include "platform/win/types.h"

namespace platform::win {

inline constexpr Uint WM_DRAWCLIPBOARD = 0x0308;
inline constexpr Uint WM_CHANGECBCHAIN = 0x030D;

// SetClipboardViewer: `viewer` becomes the first viewer; answers the viewer that was
// first (its next viewer), kNoWindow when there was none or on failure.
Hwnd set_clipboard_viewer(Hwnd viewer);
// ChangeClipboardChain: takes `remove` out of the chain, `next` being the viewer it
// passed messages to. Unless `remove` was first, the first viewer is sent
// WM_CHANGECBCHAIN(remove, next). False when the chain's file cannot be changed.
bool change_clipboard_chain(Hwnd remove, Hwnd next);
// GetClipboardViewer: the first viewer whose window still exists; kNoWindow for none.
Hwnd get_clipboard_viewer();
// GetClipboardSequenceNumber: how often the desktop's clipboard has changed so far.
std::uint32_t get_clipboard_sequence_number();

namespace detail {
// The clipboard's own bookkeeping (clipboard.cpp): one more change, counted while its
// holder still has it open; then, once it is let go, the viewers are told.
void count_clipboard_change();
void tell_clipboard_viewers();
}  // namespace detail

}  // namespace platform::win
