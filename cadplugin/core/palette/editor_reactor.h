// The editor reactor: tells the client of the saves and the close of platform drawings.
//
// At the start of a save of the active drawing under its own name (compared without
// regard to case) the drawing's platform reference table is synchronised, so the saved
// file carries it, and "TmpDwgXrefData.ini" lists the references; notice 43 follows. A
// save under another name reports nothing. When CLOSE (exactly that command) ends for the
// drawing saved last, and that drawing lies under the work folder, "TmpDwgBackData.ini"
// names it and notice 44 follows. Each hand-off file is deleted first, then written whole;
// one that cannot be written is told on the command line, and its notice follows all the same.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/cad/host/reactors.h"
#include "platform/result.h"

class CAcorelModule;
struct CXrefInfo;

inline constexpr const char* kEditorReactorClass = "ArxDbgEditorReactor2";
inline constexpr const char* kEditorReactorParent = "AcEditorReactor";

class ArxDbgEditorReactor2 final : public platform::cad::EditorReactor {
 public:
  explicit ArxDbgEditorReactor2(CAcorelModule& module) : m_module(module) {}

  void begin_save(platform::cad::Database& database, std::string_view intended_name) override;
  void save_complete(platform::cad::Database& database, std::string_view actual_name) override;
  void command_will_start(std::string_view global_name) override;
  void command_ended(std::string_view global_name) override;

  void ReportXrefsOnSave(platform::cad::Database& database, std::string_view fileName);
  void ReportDwgClosed(const std::string& fileName);

 private:
  CAcorelModule& m_module;
  std::string m_closingDwg;    // the working drawing at the last CLOSE start
  std::string m_lastSavedDwg;  // the name of the last completed save
};

// Writes "TmpDwgXrefData.ini" in `folder` from the references of a save; the error when
// the file could not be written.
platform::Result<void> WriteXrefReport(const std::filesystem::path& folder,
                                       std::string_view dwgFile, const CXrefInfo& info);
// Writes "TmpDwgBackData.ini" in `folder`, as the other.
platform::Result<void> WriteClosedReport(const std::filesystem::path& folder,
                                         std::string_view dwgFile);
