// Sign blocks (signatures, seals and stamps on their own layer, sized and placed against a
// point of a title frame) and title frames inserted with their page fields filled.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/work_operate_blocks.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/text_entities.h"

namespace cad = platform::cad;
namespace blocks = acorel_blocks;

namespace {

// The layer is also how signs are found again: SignReferences compares this exact name, so signs
// placed under another name are neither found nor erased.
constexpr const char* kSignLayer = "VEVuzAdurozEreZizud";
constexpr int kSignLayerColor = 0;
// InsertFileAsBlock puts the path in place of the %s.
constexpr const char* kSignReadFailed = "\n文件[%s]打开错误，请检查文件是否存在或被损坏.\n";
constexpr const char* kFrameReadFailed = "\n打开文件错误，请检查文件是否存在或被损坏.\n";
constexpr const char* kInsertFailed = "\n插入文件错误，请检查文件是否存在或被损坏.\n";
// Looked for anywhere in a block name, with case counting.
constexpr const char* kTitleBlockMark = "SYN_TK_";
// The rotations (radians) up to which mode 1 takes the first, second and third corner.
constexpr double kNoTurnBelow = 0.0001;
// A quarter and a half turn plus 0.0001 each, so an angle that rounding left slightly above the
// exact turn still takes that turn's corner.
constexpr double kQuarterTurnUpTo = 1.57089635;
constexpr double kHalfTurnUpTo = 3.1416927;

// A sign block made in the drawing, with the size of an unscaled reference to it.
struct SignReference {
  cad::Database* db = nullptr;
  cad::ObjectId block;
  // Width and height stay 0 when no entity of the block has extents; SignScale then refuses the
  // sign.
  double width = 0;
  double height = 0;
};

// Steps shared by every placement: the layer, the block and a reference of it.
bool MakeSignReference(cad::Host& host, const std::string& path, const std::string& name,
                       std::string* message, SignReference* out) {
  out->db = blocks::WorkingDatabase(host);
  if (out->db == nullptr)
    return false;
  // The layer comes before the reference that is put on it. Layer and block both stay in the
  // drawing when a later step fails.
  GetOrCreateLayer(host, kSignLayer, kSignLayerColor);
  out->block = blocks::InsertFileAsBlock(host, *out->db, path, name, kSignReadFailed, kInsertFailed,
                                         message);
  if (out->block.is_null())
    return false;
  // An unscaled, unturned reference at the origin measures what the block's entities do.
  auto* block = out->db->object_as<cad::BlockTableRecord>(out->block);
  std::optional<cad::Extents3d> box;
  for (cad::ObjectId id :
       block == nullptr ? std::vector<cad::ObjectId>{} : block->live_entities()) {
    auto* entity = out->db->object_as<cad::Entity>(id);
    std::optional<cad::Extents3d> part = entity == nullptr ? std::nullopt : entity->geom_extents();
    if (!part)
      continue;
    if (!box) {
      // The first extents start the box, rather than a zero box, which would pull the origin in:
      // content from x = 10 to 30 is 20 wide, not 30.
      box = part;
      continue;
    }
    box->min_point = {std::min(box->min_point.x, part->min_point.x),
                      std::min(box->min_point.y, part->min_point.y),
                      std::min(box->min_point.z, part->min_point.z)};
    box->max_point = {std::max(box->max_point.x, part->max_point.x),
                      std::max(box->max_point.y, part->max_point.y),
                      std::max(box->max_point.z, part->max_point.z)};
  }
  if (box) {
    out->width = box->max_point.x - box->min_point.x;
    out->height = box->max_point.y - box->min_point.y;
  }
  return true;
}

// A placed reference of the sign block on the sign layer, coloured by block, appended.
bool AppendSignReference(cad::Host& host, const SignReference& sign, const cad::Point3d& at,
                         double rotation, double scale) {
  std::unique_ptr<cad::BlockReference> reference =
      blocks::NewReference(*sign.db, sign.block, at, rotation, scale);
  if (!reference)
    return false;
  reference->set_layer(kSignLayer);
  reference->set_color(cad::Color::from_index(kSignLayerColor));
  // The space is chosen at the moment of appending, from the host's current TILEMODE and CVPORT.
  return sign.db->append_entity(std::move(reference), blocks::PlacingSpace(host, *sign.db)).ok();
}

// The scale that makes the block k × height high; false for a block without height,
// which no scale can size.
bool SignScale(const SignReference& sign, double factor, double height, double* scale) {
  // Written as a negation so that a NaN height is refused along with 0. For a block 4 high, factor
  // 2 and height 5 give scale 2 * 5 / 4 = 2.5, which draws it 10 high.
  if (!(sign.height > 0))
    return false;
  *scale = factor * height / sign.height;
  return true;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes of non-ASCII text can be where char is signed.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The sign-block references of the drawing, in the order of its spaces.
std::vector<cad::BlockReference*> SignReferences(cad::Database& db) {
  // Collected in full first, so EraseSignBlocks does not erase while the spaces are being walked.
  std::vector<cad::BlockReference*> found;
  cad::SymbolTable* table = db.block_table();
  if (table == nullptr)
    return found;
  for (cad::ObjectId id : table->records()) {
    auto* block = db.object_as<cad::BlockTableRecord>(id);
    // Only layout blocks, the model and paper spaces, are searched. A sign nested inside an
    // ordinary block is therefore not found.
    if (block == nullptr || block->is_erased() || !block->is_layout())
      continue;
    for (cad::ObjectId entity : block->live_entities()) {
      auto* reference = db.object_as<cad::BlockReference>(entity);
      if (reference != nullptr && reference->layer() == kSignLayer)
        found.push_back(reference);
    }
  }
  return found;
}

// Tags match whatever their case, and attributes with other tags keep their text. An empty
// drawName leaves its field as it was, whereas an empty volume clears its field.
void FillTitleBlock(cad::BlockReference& title, const std::string& drawName,
                    const std::string& volume, const std::string& pageNum,
                    const std::string& pageCount) {
  for (cad::Attribute* attribute : title.attributes()) {
    const std::string tag = UpperAscii(attribute->tag());
    if (tag == "{PAGENUM}")
      attribute->set_text_string(pageNum);
    else if (tag == "{PAGEMAX}")
      attribute->set_text_string(pageCount);
    else if (tag == "{DR_FC}")
      attribute->set_text_string(volume);
    else if (tag == "{DRAWNAME}" && !drawName.empty())
      attribute->set_text_string(drawName);
  }
}

}  // namespace

// Takes the scale as given and skips SignScale, so a block without measurable height is placed
// too.
bool CCADWorkOperate::InsertSignBlock(const std::string& path, const std::string& blockName,
                                      const cad::Point3d& position, double rotation, double scale) {
  SignReference sign;
  if (!MakeSignReference(module_.host, path, blockName, nullptr, &sign))
    return false;
  return AppendSignReference(module_.host, sign, position, rotation, scale);
}

// Position is both input and result: it changes only once the block is made and its scale known,
// but before the append, so it has moved even when the append fails. The message is filled only
// when reading or inserting the file fails, not for a block without height or a failed append.
bool CCADWorkOperate::InsertSignBlock(const std::string& path, const std::string& blockName,
                                      cad::Point3d& position, const cad::Point3d& anchor,
                                      double rotation, double factor, double height, double xOffset,
                                      double yOffset, int mode, std::string& message) {
  SignReference sign;
  double s = 0;
  if (!MakeSignReference(module_.host, path, blockName, &message, &sign) ||
      !SignScale(sign, factor, height, &s))
    return false;
  // Placement needs the drawn size, hence the measured size times s: a block 8 by 4 at s = 2.5
  // counts as 20 by 10.
  position = PlaceSignAgainst(position, anchor, rotation, factor, sign.width * s, sign.height * s,
                              xOffset, yOffset, mode);
  return AppendSignReference(module_.host, sign, position, rotation, s);
}

// The rotation turns the reference only; the row position is worked out from the unturned width.
bool CCADWorkOperate::InsertSignBlockInRow(const std::string& path, const std::string& blockName,
                                           cad::Point3d& position, const cad::Point3d& anchor,
                                           double rotation, double factor, int column,
                                           double height, double gap, double yOffset) {
  SignReference sign;
  double s = 0;
  if (!MakeSignReference(module_.host, path, blockName, nullptr, &sign) ||
      !SignScale(sign, factor, height, &s))
    return false;
  position = PlaceSignInRow(position, anchor, factor, sign.width * s, column, gap, yOffset);
  return AppendSignReference(module_.host, sign, position, rotation, s);
}

// As in the row placement, the rotation does not enter the position, which uses the unturned
// height.
bool CCADWorkOperate::InsertSignBlockAboveOrBelow(const std::string& path,
                                                  const std::string& blockName,
                                                  cad::Point3d& position,
                                                  const cad::Point3d& anchor, double rotation,
                                                  double factor, int mode, double height,
                                                  double yGap, double xOffset) {
  SignReference sign;
  double s = 0;
  if (!MakeSignReference(module_.host, path, blockName, nullptr, &sign) ||
      !SignScale(sign, factor, height, &s))
    return false;
  position = PlaceSignAboveOrBelow(position, anchor, factor, sign.height * s, mode, yGap, xOffset);
  return AppendSignReference(module_.host, sign, position, rotation, s);
}

// Takes every block reference on the sign layer, whatever its block; the block definitions and the
// layer remain.
int CCADWorkOperate::EraseSignBlocks() {
  cad::Database* db = blocks::WorkingDatabase(module_.host);
  if (db == nullptr)
    return 0;
  for (cad::BlockReference* reference : SignReferences(*db))
    (void)db->erase(reference->object_id());  // one that will not go stays in sight; always 0
  return 0;
}

// Answers 1 or -1, so the result must be compared, as -1 is true in a condition. A block that is
// defined but has no reference on the sign layer gives -1, as does having no document.
int CCADWorkOperate::FindSignBlock(const std::string& blockName) {
  cad::Database* db = blocks::WorkingDatabase(module_.host);
  if (db == nullptr)
    return -1;
  for (cad::BlockReference* reference : SignReferences(*db)) {
    if (reference->block_name() == blockName)
      return 1;
  }
  return -1;
}

int CCADWorkOperate::InsertDwgFillFrame(const std::string& path, const std::string& blockName,
                                        const cad::Point3d& position, double rotation, double scale,
                                        int explode, const std::string& drawName,
                                        const std::string& volume, const std::string& pageNum,
                                        const std::string& pageCount) {
  cad::Host& host = module_.host;
  cad::Database* db = blocks::WorkingDatabase(host);
  if (db == nullptr)
    return 0;
  const cad::ObjectId block =
      blocks::InsertFileAsBlock(host, *db, path, blockName, kFrameReadFailed, kInsertFailed);
  if (block.is_null())
    return 0;
  std::unique_ptr<cad::BlockReference> frame =
      blocks::NewReference(*db, block, position, rotation, scale);
  if (!frame)
    return 0;
  const cad::ObjectId space = blocks::PlacingSpace(host, *db);
  platform::Result<cad::ObjectId> appended = db->append_entity(std::move(frame), space);
  if (!appended.ok())
    return 0;
  // An unexploded frame is finished here, with its page fields unfilled, because the title block
  // is reachable as an entity of its own only after the explode.
  if (explode == 0)
    return 1;
  // Without both page values no field is filled, the volume and drawing name included.
  const bool fill = !pageNum.empty() && !pageCount.empty();
  // A failed explode gives an empty list, so the loop does nothing, the frame stays whole and the
  // answer is still 1.
  for (cad::ObjectId id : blocks::ExplodeInPlace(*db, appended.value(), space)) {
    auto* title = db->object_as<cad::BlockReference>(id);
    if (fill && title != nullptr && title->block_name().find(kTitleBlockMark) != std::string::npos)
      FillTitleBlock(*title, drawName, volume, pageNum, pageCount);
  }
  return 1;
}

// Mode 0 shifts p by the offsets, mode 1 starts from q instead, and another mode returns p
// unchanged. The z of p is kept throughout.
cad::Point3d PlaceSignAgainst(cad::Point3d p, const cad::Point3d& q, double rotation, double k,
                              double w, double h, double dx, double dy, int mode) {
  if (mode == 0) {
    p.x += k * dx;
    p.y += k * dy;
  } else if (mode == 1) {
    // Finds the insertion point that brings the middle of the turned sign onto q, for a block
    // whose content starts at its origin. With w = 20, h = 10, q = (100, 50) and a quarter turn it
    // is (105, 40): the sign then covers x 95 to 105 and y 40 to 60.
    if (rotation < kNoTurnBelow)
      p = {q.x - w / 2, q.y - h / 2, p.z};
    else if (rotation <= kQuarterTurnUpTo)
      p = {q.x + h / 2, q.y - w / 2, p.z};
    else if (rotation <= kHalfTurnUpTo)
      p = {q.x + w / 2, q.y + h / 2, p.z};
    else
      p = {q.x - h / 2, q.y + w / 2, p.z};
    // The offsets run along the drawing's axes and do not turn with the sign.
    p.x += k * dx;
    p.y += k * dy;
  }
  return p;
}

// Column 1 lies left of q and the columns from 2 on lie to its right, edge to edge, so the gap
// opens only around q. With q.x = 100, w = 20, k = 1 and gap = 4, columns 1, 2 and 3 start at 78,
// 102 and 122. The height comes from p, not from q.
cad::Point3d PlaceSignInRow(cad::Point3d p, const cad::Point3d& q, double k, double w, int column,
                            double gap, double dy) {
  p.y += k * dy;
  if (column == 1)
    p.x = q.x - w - k * gap / 2;
  else
    p.x = q.x + (column - 2) * w + k * gap / 2;
  return p;
}

// Mode 1 sets the sign above q and mode 2 below it, each half the scaled gap away; another mode
// returns p unchanged. With q.y = 50, h = 10, k = 2 and gy = 4, mode 1 gives y = 54 and mode 2
// gives 36, whose top edge is at 46. The x comes from p.
cad::Point3d PlaceSignAboveOrBelow(cad::Point3d p, const cad::Point3d& q, double k, double h,
                                   int mode, double gy, double dx) {
  if (mode == 1) {
    p.x += k * dx;
    p.y = q.y + k * gy / 2;
  } else if (mode == 2) {
    p.x += k * dx;
    p.y = q.y - h - k * gy / 2;
  }
  return p;
}
