// CWorkOperate: the browser control's sender of command records to its host window
// (the CAD plug-in's palette that holds the control).
//
// Made on the stack by the control's frame for one send, with the host window as
// target and the frame window as sender. Each method builds one WorkOperateData,
// sends it in one synchronous WM_COPYDATA (dwData = the code, cbData = 4,160,
// wParam = the frame) and frees it; the host's answer is not used.
// Nothing is sent when the sender window is null, or when a text does not fit its field
// or code page 936 cannot hold it; the methods answer false then.
// Texts are inside (UTF-8) texts; they travel as code page 936.
// Thread: the control's UI thread (the frame's dispatcher).
#pragma once

#include <string_view>

#include "platform/win/types.h"

struct WorkOperateData;

// In a namespace of its own: the client has a sender of the same name (handoff::CWorkOperate),
// and one program may link both.
namespace control {

class CWorkOperate {
 public:
  using HWND = platform::win::Hwnd;

  CWorkOperate(HWND hTarget, HWND hSender) : m_hTarget(hTarget), m_hSender(hSender) {}

  // 1: open the drawing at the path (ids stay -1).
  bool OpenDwgPath(std::string_view path);
  // 46: insert the library drawing at the path.
  bool InsertLibBlock(std::string_view path);
  // 40: a standard-atlas entry: the code in szText, the name in szPath, nParam 103 and
  // zero in nReserved and the three ids.
  bool SendStdAtlas(std::string_view code, std::string_view name);

 private:
  void Send(const WorkOperateData& record) const;

  HWND m_hTarget = platform::win::kNoWindow;
  HWND m_hSender = platform::win::kNoWindow;
};

}  // namespace control
