// CCADWorkOperate: the drawing work the platform asks for. It holds no state; the module's
// opening flag turns away an opening asked for while another one runs (the caller's
// request is lost, as the palette's one pending slot loses it).
//
// Drawings are found among the open documents by full name without regard to case. An
// automation error ends an operation with its failure result and shows nothing.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/cad/host/automation.h"

class CAcorelModule;

class CCADWorkOperate {
 public:
  explicit CCADWorkOperate(CAcorelModule& module) : module_(module) {}
  virtual ~CCADWorkOperate() = default;

  // Opens or activates the drawing, registers its ids (a registered path keeps its
  // first ids) and, for a view text of exactly five fields "layout,x1,y1,x2,y2", makes
  // the layout current and zooms to the window. The argument is not used.
  virtual void OpenDwgFile(const std::string& path, int fileId, int prjId, int dirId,
                           const std::string& arg, const std::string& viewText);
  // Starts Kelvane's comparison of two drawings; a path with a blank, tab, CR or LF
  // sends nothing.
  virtual void CompareDwg(const std::string& first, const std::string& second);
  // 1 when the drawing was open and is closed now (in single-document mode a new drawing
  // takes its place and the answer is 0).
  virtual int CloseDwg(const std::string& path);
  virtual void NoOp() {}
  virtual int IsDwgOpen(const std::string& path);
  virtual void PrintMessage(std::string_view text);
  virtual void AppendFilesPreference(std::string_view text);

 private:
  CAcorelModule& module_;
};

// The free functions of the same module; each opening one returns 0 (or null) at once
// while another opening runs.
int OpenOrActivateDwgFile(CAcorelModule& module, const std::string& path, int activate);
int OpenDwgWithVersionCheck(CAcorelModule& module, const std::string& path);
std::shared_ptr<platform::cad::automation::Document> OpenDwgDocument(CAcorelModule& module,
                                                                     const std::string& path,
                                                                     int activate);
int ActivateOrOpenDwg(CAcorelModule& module, const std::string& path, int activate);
int IsDwgDocumentOpen(CAcorelModule& module, const std::string& path);
int CloseDwgDocument(CAcorelModule& module, const std::string& path);
int CloseOpenDwg(CAcorelModule& module, const std::string& path);
void AppendAcadFilesPreference(CAcorelModule& module, std::string_view text);

// Orders two names holding Chinese numerals 一 to 十 as if each were its two digits
// ("01" to "10"); -1, 0 or 1.
int CompareCnNumberedNames(std::string_view first, std::string_view second);
// A CR LF between each two characters.
void MakeVerticalText(std::string& text);
