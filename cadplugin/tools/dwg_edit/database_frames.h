// The title frames of a drawing for the title-block attribute editor: every block
// reference the selection gives (without one: those of model space and of the layouts, as
// the whole-drawing selection "X" takes them) whose block name contains the frame block
// name (an empty name is in every name), with its attributes.
// The database must outlive this object; the caller holds the document lock around each
// read and write. Thread: the thread that uses the drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_edit/dlg_dwg_editor.h"
#include "platform/cad/db/database.h"

class DatabaseFrames : public DwgEditFrames {
 public:
  // Answers the entities to look at, in selection order.
  using Selection = std::function<std::vector<platform::cad::ObjectId>()>;

  DatabaseFrames(platform::cad::Database& database, std::string frame_block_name,
                 Selection selection = {})
      : database_(database),
        frame_block_name_(std::move(frame_block_name)),
        selection_(std::move(selection)) {}

  std::vector<Attributes> ReadFrames() override;
  void WriteFrames(const TextFor& text_for) override;
  const std::vector<platform::cad::ObjectId>& FrameIds() const { return FrameIds_; }

 private:
  platform::cad::Database& database_;
  std::string frame_block_name_;
  Selection selection_;
  std::vector<platform::cad::ObjectId> FrameIds_;
};
