// Platform drawings attached to the working drawing as references and recorded in its
// platform reference table; references detached; every reference of a drawing bound
// before an upload.
#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/work_operate_blocks.h"
#include "cadplugin/core/drawing/xref_binding.h"
#include "cadplugin/core/drawing/xref_info.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/editor.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/text/case.h"

namespace cad = platform::cad;
namespace blocks = acorel_blocks;

namespace {

// Attaches, detaches and binds external references of drawings. Both attach methods run the same
// checks first, gather the placement from arguments or prompts, and end in one function that
// attaches and then records the reference in the drawing's table. An attach leaves the document
// modified but unsaved, whereas detaching and binding open the drawing by path and save it.
// Binding deletes downloaded copies, so its order of bind, save and delete matters.
constexpr const char* kRefFailed = "\n引用操作失败\n";
constexpr const char* kRefDone = "\n引用操作成功\n";
constexpr const char* kRefExists = "\n该文件引用已存在！\n";
constexpr const char* kRefHeading = "\n==参照图纸文件==\n";
constexpr const char* kAskRefType =
    "\n1、请选择参照类型[ 附着型(A)/覆盖型(O) ]，按ESC键取消退出，回车默认:<A>";
constexpr const char* kAskRefPoint = "\n2、请指定插入点，按ESC键取消退出，，回车默认位置\n";
constexpr const char* kAskRefRotation = "\n3、请输入旋转角度，按ESC键取消退出，回车默认:<0.0>\n";
constexpr const char* kAskRefScale = "\n4、请输入比例因子，按ESC键取消退出，回车默认:<1.0>\n";
constexpr const char* kDetachDone = "\n拆离应引用成功\n";
constexpr const char* kDetachFailed = "\n拆离应引用失败\n";
// Rounded to seven decimals, so 90 degrees becomes 1.57079635; compare rotations with a tolerance.
constexpr double kRefDegreesPi = 3.1415927;

// The file name without its extension; empty when the name has no ".".
std::string ReferenceName(std::string_view path) {
  // Both separators count, so "D:\prj\plan.dwg" gives "plan" on any platform. The last dot ends
  // the name: "a.b.dwg" gives "a.b".
  const size_t slash = path.find_last_of("\\/");
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(file.substr(0, dot));
}

// A point (Enter: none, left to the host's default); asked again after an input error.
// False on a cancel.
bool AskReferencePoint(cad::Editor& editor, cad::Point3d* point) {
  for (;;) {
    const int status = editor.get_point(nullptr, kAskRefPoint, point);
    if (status == cad::kRtNorm)
      return true;
    // Enter gives the origin, even when the caller passed in another point.
    if (status == cad::kRtNone) {
      *point = {};
      return true;
    }
    // Only an input error repeats the question; any other status counts as a cancel.
    if (status != cad::kRtError)
      return false;
  }
}

// The defaults are what Enter stands for at the prompts: an attachment at the origin, unturned, at
// scale 1.
struct Attaching {
  std::string name;
  bool overlay = false;
  cad::Point3d point;
  double rotation = 0;  // radians
  double scale = 1;
};

// The checks before an attach: a file the running release reads, a name that comes out
// of the path (a file without extension gives none) and is not a block already.
bool MayAttach(cad::Host& host, const std::string& path, std::string* name) {
  if (!CheckDwgVersionForInsert(host, path)) {
    host.print(kRefFailed);
    return false;
  }
  *name = ReferenceName(path);
  if (name->empty()) {
    host.print(kRefFailed);
    return false;
  }
  // The attached reference becomes a block record of this name, so an ordinary block of that name
  // stands in the way as well.
  cad::Database* db = blocks::WorkingDatabase(host);
  if (db == nullptr || HasBlockRecord(*db, *name)) {
    host.print(kRefExists);
    return false;
  }
  host.print(kRefHeading);
  return true;
}

// Attaches with the path relative to the active drawing and records the reference with
// the nested entries of the attached drawing's own table.
int AttachAndRecord(CAcorelModule& module, const std::string& path, const Attaching& attaching,
                    std::string& nameOut, int fileId, int version) {
  cad::Host& host = module.host;
  cad::Document* document = host.documents().current();
  if (document == nullptr) {
    host.print(kRefFailed);
    return 0;
  }
  cad::Database& db = document->database();
  // Read before the attach, so that the entries are at hand when the table is merged.
  CXrefInfo nested;
  (void)ReadDwgXrefInfo(host, path, nested);  // told by the reader; no table, no nested entries
  // A relative path lets the two drawings move together: a file beside the host is stored as
  // "./walls.dxf".
  const std::string relative = GetRelativePath(GetActiveDwgPath(host), path);
  platform::Result<cad::XrefAttachment> attached =
      cad::attach_xref(db, document->file_name(), relative, attaching.name, attaching.overlay,
                       attaching.point, {attaching.scale, attaching.scale, attaching.scale},
                       attaching.rotation, blocks::PlacingSpace(host, db));
  if (!attached.ok()) {
    host.print(kRefFailed);
    return 0;
  }
  document->set_modified(true);
  // Written on success only; callers keep their old value after a refusal or a cancel.
  nameOut = attaching.name;
  // The table is rewritten whole or not at all; the reference is attached either way.
  (void)MergeXrefInfo(db, nested, attaching.name, fileId, version);
  host.print(kRefDone);
  return 1;
}

}  // namespace

// A non-zero askPoint replaces the given point by a prompt, and a cancel there returns 0 with no
// failure message. Until AttachAndRecord runs, the drawing is not changed.
int CCADWorkOperate::AttachXref(const std::string& path, int overlay, double scale, double rotation,
                                int askPoint, const cad::Point3d& point, std::string& nameOut,
                                int fileId, int version) {
  cad::Host& host = module_.host;
  Attaching attaching;
  if (!MayAttach(host, path, &attaching.name))
    return 0;
  attaching.point = point;
  if (askPoint != 0 && !AskReferencePoint(host.editor(), &attaching.point))
    return 0;
  attaching.overlay = overlay != 0;
  attaching.rotation = rotation * kRefDegreesPi / 180;
  attaching.scale = scale;
  // Checked after the point is known, because the point and the scaled extent together decide
  // whether coordinates stay finite. A null result means the scale is accepted.
  if (const char* refused =
          blocks::ScaleRefusal(blocks::DrawingReach(path), attaching.point, scale)) {
    host.print(std::string("\n") + refused + "\n");
    host.print(kRefFailed);
    return 0;
  }
  return AttachAndRecord(module_, path, attaching, nameOut, fileId, version);
}

int CCADWorkOperate::AttachXrefInteractive(const std::string& path, std::string& nameOut,
                                           int fileId, int version) {
  cad::Host& host = module_.host;
  cad::Editor& editor = host.editor();
  Attaching attaching;
  if (!MayAttach(host, path, &attaching.name))
    return 0;
  for (;;) {
    // Set anew for each try, so that a repeated question takes the same keywords.
    editor.init_get(0, "A O");
    std::string answer;
    const int status = editor.get_keyword(kAskRefType, &answer);
    if (status == cad::kRtNorm || status == cad::kRtNone) {
      // Whatever is not "O", the empty answer of Enter included, means an attachment.
      attaching.overlay = answer == "O";
      break;
    }
    if (status != cad::kRtError)
      return 0;
  }
  double degrees = 0;
  // The order of the operands is the order of the prompts, and the first cancel skips the rest.
  // The point has to come before the scale, whose check uses it.
  if (!AskReferencePoint(editor, &attaching.point) ||
      !blocks::AskRealOrKeep(host, kAskRefRotation, &degrees) ||
      !blocks::AskScaleOrKeep(host, kAskRefScale, blocks::DrawingReach(path), attaching.point,
                              &attaching.scale))
    return 0;
  attaching.rotation = degrees * kRefDegreesPi / 180;
  return AttachAndRecord(module_, path, attaching, nameOut, fileId, version);
}

int CCADWorkOperate::DetachXref(const std::string& hostPath, const std::string& refPath,
                                int fileId) {
  const int detached = DetachXrefFromDwg(module_, hostPath, refPath, fileId);
  module_.host.print(detached == 1 ? kDetachDone : kDetachFailed);
  return detached;
}

// The result lists the references that could not be bound. It is also empty when the drawing could
// not be opened, so an empty list alone does not prove a binding.
std::vector<UnboundXref> CCADWorkOperate::BindXrefsAndSave(
    const std::string& path, const std::vector<std::filesystem::path>& downloaded) {
  cad::Host& host = module_.host;
  host.print("\n==参照图纸文件绑定==\n");
  host.print("\n==读取图纸[" + path + "]...\n");
  XrefBinding binding;
  if (OpenOrActivateDwgFile(module_, path, 1) != 0) {
    cad::Document* found = nullptr;
    for (const auto& document : host.documents().documents()) {
      // Compared without case, since the open document may spell the same path differently.
      if (platform::text::equals_ignore_case(document->file_name().string(), path)) {
        found = document.get();
        break;
      }
    }
    if (found != nullptr) {
      // SaveActiveDwg below takes no path and saves the active drawing, so this one has to be
      // current.
      host.documents().set_current(found);
      // Released by hand after the binding; a return added in between would leave the document
      // locked.
      found->lock_for_write();
      host.print("\n==开始图纸文件绑定...\n");
      binding = BindXrefs(host, found->database(), found->file_name());
      if (!binding.boundFiles.empty())
        found->set_modified(true);
      found->unlock();
    }
    // Said before the save, so that the drawing is not taken for bound.
    for (const UnboundXref& unbound : binding.unbound) {
      host.print("\n==错误：参照[" + unbound.name + "]未能绑定：" + unbound.file.string() +
                 (unbound.reason.empty() ? "" : "：" + unbound.reason) + "\n");
    }
    std::string reason;
    if (SaveActiveDwg(host, &reason) == 1) {
      host.print("\n==保存图纸文件[" + path + "].\n");
      // Only once the drawing holds their contents on disk.
      if (found != nullptr)
        DeleteCopiesBeside(binding.boundFiles, downloaded, found->file_name());
    } else {
      // The downloaded copies stay in this case, because the file on disk still refers to them.
      host.print("\n==错误：保存图纸文件[" + path + "]失败：" + reason + "\n");
    }
  }
  host.print("\n==图纸文件参照绑定结束==\n");
  return binding.unbound;
}

// The result is that of the final save. When neither name is a block, the drawing is saved all the
// same and that result is returned.
int DetachXrefFromDwg(CAcorelModule& module, const std::string& hostPath,
                      const std::string& refPath, int fileId) {
  if (OpenOrActivateDwgFile(module, hostPath, 1) == 0)
    return 0;
  cad::Database* db = blocks::WorkingDatabase(module.host);
  if (db == nullptr)
    return 0;
  const std::string name = ReferenceName(refPath);
  const std::string numbered = name + "_" + std::to_string(fileId);
  // The name with the file id goes first: plan.dwg with id 12 looks for "plan_12", then "plan".
  // The plain name is empty for a path without extension and is then skipped. One match at most is
  // detached.
  for (const std::string& candidate : {numbered, name}) {
    if (candidate.empty() || !HasBlockRecord(*db, candidate))
      continue;
    if (!cad::detach_xref(*db, db->block_table()->get_at(candidate)).ok())
      return 0;
    break;
  }
  return SaveOpenDwg(module, hostPath);
}
