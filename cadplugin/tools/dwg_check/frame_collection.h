// The drawing check's frame collection: the title frames of the active drawing (block
// references whose block name holds the frame name fragment), each read into a CPlotNode
// with its column values, tested for duplicates against every frame found so far in the
// check, and for required values.
// Thread: the host's UI thread, with the drawing active and locked.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_check/check_columns.h"
#include "cadplugin/tools/frame_window.h"
#include "cadplugin/tools/plot_node.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"

class CAcorelModule;

// The plot-check and project settings the collection reads.
struct FrameSettings {
  std::string blockName;  // T0_BlockName: a fragment of the frame block's name
  std::string refName;    // TKREF_NAME: the definition whose height gives the scale
  double refHeight = 1.0;
  int dnGetType = 0;  // 1: a missing name is read from the frame's texts
  std::string dnLT, dnRT, dnLB, dnRB;
  std::string scaleTag;  // LBDrawScale
};
FrameSettings FrameSettingsOf(const CAcorelModule& module);

// One listed frame: its node and what its row shows besides.
struct CheckedFrame {
  std::unique_ptr<CPlotNode> node;
  std::map<int, std::string> cells;  // configured column position -> value
  std::set<int> redCells;            // required columns left empty
  bool allRed = false;               // it duplicates an earlier frame
};

// "A1" from "TK_A1", "A1" from "X_Y_A1+", "A3+1/4" from "T_K_A3_Y_+1/4"; "" when none.
std::string SheetSizeOfBlock(const std::string& blockName);

class FrameCollector {
 public:
  FrameCollector(platform::cad::Host& host, const CheckColumns& columns,
                 const FrameSettings& settings)
      : m_host(host), m_columns(columns), m_settings(settings) {}

  // The frames of the active drawing, appended to frames(); `drawingKey` is its file id.
  void CollectFrames(const std::string& drawingKey);
  // The same in steps, for a caller that lets the host work between them: BeginFrames
  // lists the frame references of the active drawing; each CollectMoreFrames reads them
  // on, one at least, until `until` has passed, in that drawing, which is active again,
  // and answers whether some are left. A drawing that is no longer the active one, or a
  // frame erased meanwhile, is left as it is.
  void BeginFrames(const std::string& drawingKey);
  bool CollectMoreFrames(std::chrono::steady_clock::time_point until);
  // Between two steps: the drawing may have been changed (a command ran), so that the
  // texts kept by place are read again on the next need.
  void DrawingMayHaveChanged() { m_texts.reset(); }
  // The node of one frame, with the duplicate test against every frame listed so far:
  // by the code, or, for a frame without one, by the name.
  std::unique_ptr<CPlotNode> CreateFrameNode(std::string code, std::string name,
                                             const std::string& layout,
                                             const platform::cad::Extents3d& extents,
                                             const std::string& page, const std::string& blockName,
                                             double refHeight);

  const std::vector<CheckedFrame>& frames() const { return m_frames; }
  std::vector<CheckedFrame>& frames() { return m_frames; }
  // Severe errors so far: required columns left empty, earlier frames of duplicates.
  int errors() const { return m_errors; }

 private:
  // Reads one frame reference into frames().
  void ReadFrame(platform::cad::Document& document, const platform::cad::BlockReference& reference,
                 std::string* currentLayout);

  platform::cad::Host& m_host;
  const CheckColumns& m_columns;
  const FrameSettings& m_settings;
  std::vector<CheckedFrame> m_frames;
  // The listed frames by their codes (those with one) and by their names, in the order
  // listed, for the duplicate test; `marked` of them already carry the mark.
  struct Listed {
    std::vector<CPlotNode*> nodes;
    size_t marked = 0;
  };
  std::map<std::string, Listed> m_byCode, m_byName;
  int m_errors = 0;
  // The references of the drawing being read, from m_nextReference on.
  const platform::cad::Database* m_database = nullptr;
  std::vector<platform::cad::ObjectId> m_references;
  size_t m_nextReference = 0;
  std::string m_drawingKey;
  // Its texts by place, made on first need, for the frames whose names are read from
  // their windows.
  std::optional<WindowTexts> m_texts;
};
