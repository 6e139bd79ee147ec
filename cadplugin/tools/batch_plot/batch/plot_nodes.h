// The frame records of the batch manager: a node made for a found frame, with copies of
// the default plot-setting sets adapted to the frame (paper, orientation, scale, offsets).
// A node owns its set copies; it never points into the store.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cadplugin/tools/plot_node.h"

struct CPlotSetStore;

// Result states of a frame's outputs.
inline constexpr const char* kStateNotMade = "未生成";
inline constexpr const char* kStateMade = "已生成";
inline constexpr const char* kStatePrinted = "已打印";
inline constexpr const char* kStateCancelled = "已取消";
// At and above this rotation (about 269.4 degrees) a portrait frame plots with the sets'
// portrait offsets.
inline constexpr double kPortraitOffsetRotation = 4.70238905;

struct CFoundFrame {
  std::string code = {}, name = {}, layout = {};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double rotation = 0;  // radians
  std::string pageNum = {}, pageMax = {}, sheet = {}, completed = {};
  long scaleDenominator = 0;
  std::string blockName = {}, edition = {};
};

struct CNodeContext {
  const CPlotSetStore& store;
  std::filesystem::path resultFolder;
  std::string blockName;  // T0_BlockName: the frame blocks' name and the papers' prefix
  std::string templet;    // the output name's template
  // Whether another frame row holds this frame drawing path: then the file there is that
  // frame's output and stays.
  std::function<bool(const std::filesystem::path&)> pathHeldByOtherFrame;
};

// "%.4f" x 6: width, height, min x, min y, max x, max y.
std::string FormatFrameExtents(double minX, double minY, double maxX, double maxY);
// The sheet named by a frame block's name: its third "_" part when that holds A4..A0,
// with a fifth part of more than one character appended; empty when there is none.
std::string SheetFromBlockName(const std::string& blockName);
std::unique_ptr<CPlotNode> CreatePlotNode(const CNodeContext& context, const CFoundFrame& frame);
// The frame drawing of an output name inside the result folder; empty when the name would
// lead out of it.
std::filesystem::path FrameDrawingPathFor(const std::filesystem::path& resultFolder,
                                          const std::string& outputName);
// The output file of a kind: the frame drawing path cut after its last "." + extension.
std::string OutputFileOf(const std::string& frameDrawingPath, const char* extension);
