// What the compare engine needs of the CAD host: the command line, the status-bar progress
// meter, the question box, the documents open in the editor, the highlight and the message
// pump. The plug-in implements it over the host; tests record the calls.
// Every method has an empty default, so an implementation overrides only what it needs.
// Thread: the host's UI thread; the engine calls it from inside a command.
#pragma once

#include <string>

namespace platform::cad {
class Database;
class Entity;
}  // namespace platform::cad

// Message-box flags and answers, with their Windows numbers.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class CCompareHost {
 public:
  virtual ~CCompareHost() = default;

  // acutPrintf: the text as it is, already formatted (UTF-8).
  virtual void Print(const std::string& text) { (void)text; }
  // acedSetStatusBarProgressMeter, acedSetStatusBarProgressMeterPos, acedRestoreStatusBar.
  virtual void SetProgressMeter(const std::string& label, int minPos, int maxPos) {
    (void)label, (void)minPos, (void)maxPos;
  }
  virtual void SetProgressMeterPos(int pos) { (void)pos; }
  virtual void RestoreStatusBar() {}
  // A plain message box; returns the button pressed (IDOK, IDYES, IDNO).
  virtual int MessageBox(const std::string& text, int flags) {
    (void)text;
    return (flags & MB_YESNO) != 0 ? IDNO : IDOK;
  }
  // IsDrawingOpen: true when the editor has a document whose full path equals `path`,
  // ignoring case.
  virtual bool IsDrawingOpen(const std::string& path) {
    (void)path;
    return false;
  }
  // PumpPendingMessages: dispatches at most one waiting window message of the thread.
  virtual void PumpPendingMessages() {}
  // Highlights an entity of a side or open drawing (the null sub-entity path).
  virtual void Highlight(const platform::cad::Entity* entity) { (void)entity; }
  // Queues `command` into the first open document whose full path equals `path`
  // (ignoring case), without activating it, wrapped up and not echoed; false, nothing
  // sent, when no such document is open.
  virtual bool SendToOpenDrawing(const std::string& path, const std::string& command) {
    (void)path, (void)command;
    return false;
  }
  // FindOpenDrawingDatabase: the database of the first open document whose full path
  // equals `path` (ignoring case); null when none.
  virtual platform::cad::Database* FindOpenDrawingDatabase(const std::string& path) {
    (void)path;
    return nullptr;
  }
  // The working database: that of the document the running command works in.
  virtual platform::cad::Database* WorkingDatabase() { return nullptr; }
  // Switches the synchronised views on.
  virtual void EnableViewSync() {}
  // Lets the end of one more ZOOM pass without a view propagation (the editor reactor's
  // skip counter): a ZOOM the difference walk sent.
  virtual void SkipZoomEnd() {}
};
