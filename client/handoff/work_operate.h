// CWorkOperate: the client's sender of command records to the CAD plug-in's palette.
//
// Made on the stack by each caller with the palette window as target and the client's
// main frame as sender. Each method builds one WorkOperateData, sends it in one
// synchronous WM_COPYDATA (dwData = the code, cbData = 4,160, wParam = the sender) and
// frees it; the receiver's answer is the method's result where there is one.
// Nothing is sent when a window is null, or when a text does not fit its field or code
// page 936 cannot hold it (a cut path would name another file); methods with a result
// answer 0 then, the others false.
// Texts are inside (UTF-8) texts; they travel as code page 936.
// Thread: any (the main thread for the frame's commands, the browser's renderer thread
// for the page's question); each call owns its record.
#pragma once

#include <string_view>

#include "platform/win/types.h"

struct WorkOperateData;

// In a namespace of its own: the browser control has a sender of the same name
// (control::CWorkOperate), and one program may link both.
namespace handoff {

// Whether a record can carry a path and a second text: code page 936 holds both and each
// fits its field with its terminator. A method given texts that fail sends nothing, so a
// caller asks first to tell the user which document stayed unopened.
bool RecordCanCarry(std::string_view path, std::string_view text = {});

class CWorkOperate {
 public:
  using LRESULT = platform::win::LResult;
  using HWND = platform::win::Hwnd;

  CWorkOperate(HWND hTarget, HWND hSender) : m_hTarget(hTarget), m_hSender(hSender) {}

  // 999: is the tool (41, 42 or 45) free? The receiver answers 1 when it is.
  LRESULT QueryState(int nToolCode);
  // 45: update the title blocks of the drawings listed in "TmpCmdData.ini".
  bool EditTitleBlocks();
  // 47: bind the references of the drawing and save it.
  bool BindXrefs(std::string_view path);
  // 42: batch-plot the drawings listed in "TmpCmdData.ini".
  bool BatchPlot();
  // 41: check the drawings listed in "TmpCmdData.ini".
  bool CheckDrawings();
  // 25: show a drawing (its file id stays -1).
  LRESULT ViewDwg(int nPrjId, int nDirId, std::string_view path);
  // 1: open a drawing; the view text (layout and window corners) may be empty.
  bool OpenDwg(std::string_view path, int nFileId, int nPrjId, int nDirId,
               std::string_view view = {});
  // 54506: the directory id kept for the active drawing, or -1.
  LRESULT GetDwgDirId();
  // The same question (54506) under the name the page's file handlers use; the palette
  // answers it with the directory id of the active drawing.
  LRESULT GetDwgFileId() { return GetDwgDirId(); }
  // 13: compare two drawings.
  bool CompareDwg(std::string_view firstPath, std::string_view secondPath);
  // 6: insert a drawing as a block.
  bool InsertBlock(std::string_view path);
  // 5: attach a drawing as a reference; the number travels as decimal text.
  bool RefDwg(std::string_view path, int nPrjId, int nDirId, int nFileId, int nFileVer,
              int nNumber);

  HWND GetTarget() const { return m_hTarget; }
  HWND GetSender() const { return m_hSender; }

 private:
  // Sends the record; 0 (and nothing sent) when a window is null.
  LRESULT Send(const WorkOperateData& record) const;

  HWND m_hTarget = platform::win::kNoWindow;
  HWND m_hSender = platform::win::kNoWindow;
};

}  // namespace handoff
