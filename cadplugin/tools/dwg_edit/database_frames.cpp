/*
 * Finds a drawing's title frames and copies attribute text out of and back into them. ReadFrames
 * takes ids from the given selection, or from the layout walk when there is none, and keeps the
 * matching ids in FrameIds_. WriteFrames walks that stored list, so it has to follow a read:
 * before one the list is empty and nothing is written. Each successful open is paired with a guard
 * that closes it.
 */
#include "cadplugin/tools/dwg_edit/database_frames.h"

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/text/case.h"

namespace cad = platform::cad;

namespace {

// Ends an open of an object when it goes.
class Opened {
 public:
  Opened(const cad::Database& database, cad::ObjectId id) : database_(database), id_(id) {}
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  // A close that fails has nothing left to undo.
  ~Opened() { (void)database_.close(id_); }

 private:
  const cad::Database& database_;
  cad::ObjectId id_;
};

// Model space and every layout, in the block table's order.
std::vector<cad::ObjectId> LayoutReferences(const cad::Database& database) {
  // Ids are gathered before the caller opens anything; blocks that are not layouts are left out,
  // so a frame nested inside a block definition is not found.
  std::vector<cad::ObjectId> ids;
  for (cad::ObjectId block_id : database.block_table()->records()) {
    auto* block = database.object_as<cad::BlockTableRecord>(block_id);
    if (block && block->is_layout())
      for (cad::ObjectId id : block->live_entities())
        ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::vector<DwgEditFrames::Attributes> DatabaseFrames::ReadFrames() {
  std::vector<Attributes> frames;
  // Frame numbers are positions in this list, so a repeated read starts again from zero instead of
  // shifting them.
  FrameIds_.clear();
  for (cad::ObjectId id : selection_ ? selection_() : LayoutReferences(database_)) {
    auto opened = database_.open<cad::BlockReference>(id, cad::OpenMode::kForRead);
    if (!opened.ok())
      continue;
    // The guard is made only after the open succeeded, so a failed open is never closed.
    Opened reference(database_, id);
    if (opened.value()->block_name().find(frame_block_name_) == std::string::npos)
      continue;
    // From here no path skips the rest of the pass, so FrameIds_[i] and frames[i] stay the same
    // frame.
    FrameIds_.push_back(id);
    Attributes attributes;
    for (cad::Attribute* attribute : opened.value()->attributes()) {
      auto read = database_.open<cad::Attribute>(attribute->object_id(), cad::OpenMode::kForRead);
      if (!read.ok())
        continue;
      Opened held(database_, attribute->object_id());
      attributes.emplace_back(platform::text::to_upper(read.value()->tag()),
                              read.value()->text_string());
    }
    frames.push_back(std::move(attributes));
  }
  return frames;
}

void DatabaseFrames::WriteFrames(const TextFor& text_for) {
  // A frame that no longer opens is passed over but still uses up its number, so later frames keep
  // theirs.
  for (std::size_t i = 0; i < FrameIds_.size(); ++i) {
    auto opened = database_.open<cad::BlockReference>(FrameIds_[i], cad::OpenMode::kForRead);
    if (!opened.ok())
      continue;
    Opened reference(database_, FrameIds_[i]);
    for (cad::Attribute* attribute : opened.value()->attributes()) {
      // An attribute on a locked layer cannot be opened for writing: it keeps its text.
      auto written =
          database_.open<cad::Attribute>(attribute->object_id(), cad::OpenMode::kForWrite);
      if (!written.ok())
        continue;
      Opened held(database_, attribute->object_id());
      if (auto text =
              text_for(static_cast<int>(i), platform::text::to_upper(written.value()->tag())))
        written.value()->set_text_string(*text);
    }
  }
}
