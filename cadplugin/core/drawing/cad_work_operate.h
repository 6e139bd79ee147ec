// CCADWorkOperate: the drawing work the platform asks for. It holds no state; the module's
// opening flag turns away an opening asked for while another one runs (the caller's
// request is lost, as the palette's one pending slot loses it).
//
// Drawings are found among the open documents by full name without regard to case. An
// automation error ends an operation with its failure result and shows nothing.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadplugin/core/drawing/xref_binding.h"
#include "cadplugin/core/drawing/xref_info.h"
#include "platform/cad/host/automation.h"

class CAcorelModule;

class CCADWorkOperate {
 public:
  explicit CCADWorkOperate(CAcorelModule& module) : module_(module) {}
  virtual ~CCADWorkOperate() = default;

  // The operations in their declaration order; those of inserting, references, sign
  // blocks and the conversion question come with their commands.

  // Opens or activates the drawing, registers its ids (a registered path keeps its
  // first ids) and, for a view text of exactly five fields "layout,x1,y1,x2,y2", makes
  // the layout current and zooms to the window. The argument is not used.
  virtual void OpenDwgFile(const std::string& path, int fileId, int prjId, int dirId,
                           const std::string& arg, const std::string& viewText);
  // With a document open: a new drawing of the default contents saved as `path` (an
  // existing file kept as its backup); a failed save is told on the command line.
  virtual void CreateDwgFile(const std::string& path);
  // Starts Kelvane's comparison of two drawings; a path with a blank sends nothing, one
  // with a control character (command_text.h) is refused on the command line.
  virtual void CompareDwg(const std::string& first, const std::string& second);
  // The platform reference table (xref_info.h) of a drawing.
  virtual int ResetXrefInfoFlags(platform::cad::Database& db,
                                 std::map<std::int32_t, std::int32_t>& flagged);
  virtual int ReadXrefInfo(platform::cad::Database& db, CXrefInfo& out);
  virtual bool ReadDwgXrefInfo(const std::string& path, CXrefInfo& out);
  // The name is not used.
  virtual int MarkXrefInfo(platform::cad::Database& db, const std::string& name, int fileId,
                           int version);
  virtual int SyncXrefInfo(platform::cad::Database& db, CXrefInfo& out);
  virtual int AddXrefInfo(platform::cad::Database& db, const std::string& name, int fileId,
                          int version);
  virtual int MergeXrefInfo(platform::cad::Database& db, const CXrefInfo& nested,
                            const std::string& name, int fileId, int version);
  // 1 when the drawing was open and is closed now (in single-document mode a new drawing
  // takes its place and the answer is 0).
  virtual int CloseDwg(const std::string& path);
  virtual void NoOp() {}
  virtual int IsDwgOpen(const std::string& path);
  // Saves the open drawing under its name in the 2004 format; 0 when it is not open.
  virtual int SaveDwgAs2004(const std::string& path);
  virtual void PrintMessage(std::string_view text);
  virtual void AppendFilesPreference(std::string_view text);
  virtual void FreeIdNameMap(std::map<std::int32_t, std::string>& map) { map.clear(); }
  // Reads the drawing into a side database and lets it go; the map stays as it was.
  virtual void LoadIdNameMap(const std::string& path, std::map<std::int32_t, std::string>& map);
  // Asks for two corners; 1 with the smaller and larger coordinates, 0 when cancelled.
  virtual int PickWindow(double* minX, double* minY, double* maxX, double* maxY);
  // Opens or activates with the version check; the ids and texts are not registered.
  virtual int OpenDwgFileWithIds(const std::string& path, int fileId, int prjId, int dirId,
                                 const std::string& text1, const std::string& text2);

  // Drawings inserted as blocks (work_operate_inserts.cpp). A block of the name is
  // redefined by the file; placed in model space while TILEMODE is 1 or CVPORT below 1,
  // else in paper space. An unreadable file or a failed insert is told and gives 0.
  // With `explode` the reference is exploded (a failed explode leaves it, still 1).
  virtual int InsertDwgAsBlock(const std::string& path, const std::string& blockName,
                               const platform::cad::Point3d& position, double rotation,
                               double scale, int explode);
  // Uses a block of the name the drawing has (reading no file) and always explodes; 1
  // with the last entity appended, 0 when nothing was.
  virtual int InsertDwgAsBlock(const std::string& path, const std::string& blockName,
                               const platform::cad::Point3d& position, double rotation,
                               double scale, platform::cad::ObjectId& lastEntity);
  // Placed by the user (point, rotation in degrees, scale; Enter at the point asks again),
  // under the name BlockNameFromPath gives; 0 on a cancel, for a too new file, or
  // without a drawing. A frame always arrives exploded; a drawing when the user does not
  // answer N (asked only with `askExplode`).
  virtual int InsertFrameDwg(const std::string& path, platform::cad::ObjectId& lastEntity);
  virtual int InsertDwgInteractive(const std::string& path, int askExplode);

  // References (work_operate_xrefs.cpp), named after the file without its extension and
  // attached by the path relative to the active drawing; the platform reference table
  // gets the reference with the nested entries of the attached drawing's own table.
  // Refused, told on the command line, for a too new file, a name that comes out empty
  // and a name the drawing holds as a block. Rotations in degrees; with `askPoint` the
  // point is asked (Enter: the origin). 1 with the name in `nameOut`.
  virtual int AttachXref(const std::string& path, int overlay, double scale, double rotation,
                         int askPoint, const platform::cad::Point3d& point, std::string& nameOut,
                         int fileId, int version);
  // Type (A or O), point, rotation and scale asked at the command line.
  virtual int AttachXrefInteractive(const std::string& path, std::string& nameOut, int fileId,
                                    int version);
  // DetachXrefFromDwg with its outcome told.
  virtual int DetachXref(const std::string& hostPath, const std::string& refPath, int fileId);
  // Opens the drawing, binds every reference, saves it and then deletes those copies beside
  // it that `downloaded` names and a bound reference was read from (xref_binding.h). Each
  // reference left unbound is told on the command line and given back.
  virtual std::vector<UnboundXref> BindXrefsAndSave(
      const std::string& path, const std::vector<std::filesystem::path>& downloaded);

  // 1 when the running release opens the drawing; else the conversion question's answer
  // (work_operate_convert.cpp): 1 yes, -1 no, 2 and -2 for all that follow, after which
  // it is not asked again while the plug-in is loaded. Nothing is converted.
  virtual int ConvertFiles(const std::string& path);

  // Sign blocks: a drawing inserted as a block and referenced on the sign layer
  // (work_operate_signs.cpp), at a position, or sized to factor × height and placed against
  // an anchor (the position computed is given back). A block without height fails.
  virtual bool InsertSignBlock(const std::string& path, const std::string& blockName,
                               const platform::cad::Point3d& position, double rotation,
                               double scale);
  virtual bool InsertSignBlock(const std::string& path, const std::string& blockName,
                               platform::cad::Point3d& position,
                               const platform::cad::Point3d& anchor, double rotation, double factor,
                               double height, double xOffset, double yOffset, int mode,
                               std::string& message);
  // The last two take the same parameter types, so their names tell them apart.
  virtual bool InsertSignBlockInRow(const std::string& path, const std::string& blockName,
                                    platform::cad::Point3d& position,
                                    const platform::cad::Point3d& anchor, double rotation,
                                    double factor, int column, double height, double gap,
                                    double yOffset);
  virtual bool InsertSignBlockAboveOrBelow(const std::string& path, const std::string& blockName,
                                           platform::cad::Point3d& position,
                                           const platform::cad::Point3d& anchor, double rotation,
                                           double factor, int mode, double height, double yGap,
                                           double xOffset);
  // Always 0.
  virtual int EraseSignBlocks();
  // 1 when a sign block of exactly that block name is in the drawing, else -1.
  virtual int FindSignBlock(const std::string& blockName);
  // A title frame inserted and, with `explode`, exploded with the page fields of its title
  // blocks filled (only when page number and count are both given); 1, or 0 when the file
  // cannot be read or inserted.
  virtual int InsertDwgFillFrame(const std::string& path, const std::string& blockName,
                                 const platform::cad::Point3d& position, double rotation,
                                 double scale, int explode, const std::string& drawName,
                                 const std::string& volume, const std::string& pageNum,
                                 const std::string& pageCount);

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
int SaveOpenDwg(CAcorelModule& module, const std::string& path);
int SaveOpenDwgAs2004(CAcorelModule& module, const std::string& path);
int CloseOpenDwg(CAcorelModule& module, const std::string& path);
void AppendAcadFilesPreference(CAcorelModule& module, std::string_view text);

// Opens the host drawing, detaches the reference named "<name>_<fileId>" or else "<name>"
// (the reference file's name without extension) and saves the drawing; 1 when saved.
int DetachXrefFromDwg(CAcorelModule& module, const std::string& hostPath,
                      const std::string& refPath, int fileId);

// The block name of a drawing: its file name without extension; "NoNameBlock" when the
// path has no folder separator or no extension.
std::string BlockNameFromPath(std::string_view path);

// Where a sign block of scaled width w and height h goes: against the anchor q by mode
// (0 moves p by the offsets, 1 centres on q as the rotation turns it), in a row beside q
// by column (1 left of it, 2 on from its right), above (mode 1) or below (mode 2) q.
// Offsets and gaps are multiplied by k.
platform::cad::Point3d PlaceSignAgainst(platform::cad::Point3d p, const platform::cad::Point3d& q,
                                        double rotation, double k, double w, double h, double dx,
                                        double dy, int mode);
platform::cad::Point3d PlaceSignInRow(platform::cad::Point3d p, const platform::cad::Point3d& q,
                                      double k, double w, int column, double gap, double dy);
platform::cad::Point3d PlaceSignAboveOrBelow(platform::cad::Point3d p,
                                             const platform::cad::Point3d& q, double k, double h,
                                             int mode, double gy, double dx);

// Orders two names holding Chinese numerals 一 to 十 as if each were its two digits
// ("01" to "10"); -1, 0 or 1.
int CompareCnNumberedNames(std::string_view first, std::string_view second);
// A CR LF between each two characters.
void MakeVerticalText(std::string& text);
