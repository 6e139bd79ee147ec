// Drawings inserted into the working drawing as blocks: at a given place, or placed by the
// user at the command line, exploded or kept as one reference.
#include <numbers>
#include <string>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/work_operate_blocks.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/editor.h"

namespace cad = platform::cad;
namespace blocks = acorel_blocks;

namespace {

constexpr const char* kInsertReadFailed = "\n打开文件错误，请检查文件是否存在或被损坏.\n";
constexpr const char* kInsertBlockFailed = "\n插入文件错误，请检查文件是否存在或被损坏.\n";
constexpr const char* kFrameHeading = "\n==插入图框文件==\n";
constexpr const char* kDrawingHeading = "\n==插入图纸文件==\n";
constexpr const char* kAskPoint = "\n1、请指定插入点，按ESC键取消退出:\n";
constexpr const char* kAskRotation = "\n2、请输入旋转角度，按ESC键取消退出，回车默认:<0.0>\n";
constexpr const char* kAskScale = "\n3、请输入比例因子，按ESC键取消退出，回车默认:<1.0>\n";
constexpr const char* kAskExplode =
    "\n4、请输入是否分解插入块[ 是(Y)/否(N) ]，按ESC键取消退出，回车默认:<Y>\n";
// The value of pi the typed degrees are turned with.
constexpr double kDegreesPi = 3.1415927;

struct InteractivePlacing {
  cad::Point3d point;
  double rotation = 0;  // radians
  double scale = 1.0;
};

// The insertion point (asked again after an input error and after Enter, as the prompt
// offers no default), the rotation in degrees and the scale, one that keeps content of
// `reach` finite. False on a cancel.
bool AskPlacing(cad::Host& host, const char* heading, const blocks::ContentReach& reach,
                InteractivePlacing* out) {
  host.print(heading);
  cad::Editor& editor = host.editor();
  for (;;) {
    const int status = editor.get_point(nullptr, kAskPoint, &out->point);
    if (status == cad::kRtNorm)
      break;
    if (status != cad::kRtError && status != cad::kRtNone)
      return false;
  }
  double degrees = 0;
  if (!blocks::AskRealOrKeep(host, kAskRotation, &degrees))
    return false;
  out->rotation = degrees * kDegreesPi / 180;
  return blocks::AskScaleOrKeep(host, kAskScale, reach, out->point, &out->scale);
}

// Whether the interactive inserts may start: a drawing to insert into, and a file the
// running release reads (told when it is too new).
bool MayInsert(cad::Host& host, const std::string& path) {
  return CheckDwgVersionForInsert(host, path) && blocks::WorkingDatabase(host) != nullptr;
}

}  // namespace

std::string BlockNameFromPath(std::string_view path) {
  // Either separator: the platform hands over Windows paths, this system has its own.
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (slash == std::string_view::npos || dot == std::string_view::npos || dot < slash)
    return "NoNameBlock";
  return std::string(path.substr(slash + 1, dot - slash - 1));
}

int CCADWorkOperate::InsertDwgAsBlock(const std::string& path, const std::string& blockName,
                                      const cad::Point3d& position, double rotation, double scale,
                                      int explode) {
  cad::Host& host = module_.host;
  cad::Database* db = blocks::WorkingDatabase(host);
  if (db == nullptr)
    return 0;
  const cad::ObjectId block =
      blocks::InsertFileAsBlock(host, *db, path, blockName, kInsertReadFailed, kInsertBlockFailed);
  if (block.is_null())
    return 0;
  std::unique_ptr<cad::BlockReference> reference =
      blocks::NewReference(*db, block, position, rotation, scale);
  if (!reference)
    return 0;
  const cad::ObjectId space = blocks::PlacingSpace(host, *db);
  platform::Result<cad::ObjectId> appended = db->append_entity(std::move(reference), space);
  if (!appended.ok())
    return 0;
  if (explode != 0)
    (void)blocks::ExplodeInPlace(*db, appended.value(), space);  // a failed one leaves it, still 1
  return 1;
}

int CCADWorkOperate::InsertDwgAsBlock(const std::string& path, const std::string& blockName,
                                      const cad::Point3d& position, double rotation, double scale,
                                      cad::ObjectId& lastEntity) {
  cad::Host& host = module_.host;
  cad::Database* db = blocks::WorkingDatabase(host);
  if (db == nullptr)
    return 0;
  cad::ObjectId block = db->block_table() ? db->block_table()->get_at(blockName) : cad::ObjectId();
  if (block.is_null()) {
    block = blocks::InsertFileAsBlock(host, *db, path, blockName, kInsertReadFailed,
                                      kInsertBlockFailed);
    if (block.is_null())
      return 0;
  }
  std::unique_ptr<cad::BlockReference> reference =
      blocks::NewReference(*db, block, position, rotation, scale);
  if (!reference)
    return 0;
  const cad::ObjectId space = blocks::PlacingSpace(host, *db);
  platform::Result<cad::ObjectId> appended = db->append_entity(std::move(reference), space);
  if (!appended.ok())
    return 0;
  const std::vector<cad::ObjectId> parts = blocks::ExplodeInPlace(*db, appended.value(), space);
  if (parts.empty())
    return 0;
  lastEntity = parts.back();
  return 1;
}

int CCADWorkOperate::InsertFrameDwg(const std::string& path, cad::ObjectId& lastEntity) {
  cad::Host& host = module_.host;
  if (!MayInsert(host, path))
    return 0;
  // The insert takes a block of that name the drawing holds, and the file otherwise.
  const std::string name = BlockNameFromPath(path);
  cad::Database& db = *blocks::WorkingDatabase(host);
  const cad::ObjectId held = db.block_table() ? db.block_table()->get_at(name) : cad::ObjectId();
  const blocks::ContentReach reach =
      held.is_null() ? blocks::DrawingReach(path) : blocks::BlockReach(db, held);
  InteractivePlacing placing;
  if (!AskPlacing(host, kFrameHeading, reach, &placing))
    return 0;
  return InsertDwgAsBlock(path, name, placing.point, placing.rotation, placing.scale, lastEntity);
}

int CCADWorkOperate::InsertDwgInteractive(const std::string& path, int askExplode) {
  cad::Host& host = module_.host;
  InteractivePlacing placing;
  if (!MayInsert(host, path) ||
      !AskPlacing(host, kDrawingHeading, blocks::DrawingReach(path), &placing))
    return 0;
  int explode = 1;
  if (askExplode != 0) {
    for (;;) {
      host.editor().init_get(0, "Y N");
      std::string answer;
      const int status = host.editor().get_keyword(kAskExplode, &answer);
      if (status == cad::kRtNorm) {
        explode = answer == "N" ? 0 : 1;
        break;
      }
      if (status == cad::kRtNone)
        break;
      if (status != cad::kRtError)
        return 0;
    }
  }
  return InsertDwgAsBlock(path, BlockNameFromPath(path), placing.point, placing.rotation,
                          placing.scale, explode);
}
