// The output name of a frame: the base name of its own drawing and of its PDF, DWF and
// PLT results inside the result folder, made from the plot-check template (upper-cased,
// so placeholders may be written in any case): {DrawCode}, {DrawName}, {PageSize},
// {Completed}, {PageNum} (number "-" total when both are given) and {Edition}. The name
// is always passed through MakeSafeFileName, so it names a file, never a folder.
// Thread: any.
#pragma once

#include <string>
#include <string_view>

class CPlotNode;

struct OutputNameFields {
  std::string code = {};
  std::string name = {};
  std::string pageNum = {};
  std::string pageMax = {};
  std::string sheet = {};
  std::string completed = {};
  std::string edition = {};
};

// For a frame found or added: a page number of one character gets a leading "0".
std::string ComposeOutputFileName(std::string_view templet, const OutputNameFields& fields);
// For an edited frame: the node's fields, the page number as stored.
std::string BuildOutputFileName(std::string_view templet, const CPlotNode& node);
