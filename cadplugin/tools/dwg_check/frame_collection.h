// The drawing check's frame collection: the title frames of the active drawing (block
// references whose block name holds the frame name fragment), each read into a CPlotNode
// with its column values, tested for duplicates against every frame found so far in the
// check, and for required values.
// Thread: the host's UI thread, with the drawing active and locked.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_check/check_columns.h"
#include "cadplugin/tools/plot_node.h"
#include "platform/cad/db/geometry.h"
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
  // The node of one frame, with the duplicate test against every frame listed so far.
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
  platform::cad::Host& m_host;
  const CheckColumns& m_columns;
  const FrameSettings& m_settings;
  std::vector<CheckedFrame> m_frames;
  int m_errors = 0;
};
