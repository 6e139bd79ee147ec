// The check form of "TmpResultData.ini": the title frames of every checked drawing
// without severe errors, one section "FDwg<file id>" per drawing, which the batch plot
// manager takes its frames from; and the summary text of the check window.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cadplugin/tools/plot_node.h"
#include "platform/profile/profile_document.h"
#include "platform/result.h"

inline constexpr const char* kTmpResultDataIni = "TmpResultData.ini";

// The frame rows in their order, each node's m_nFrameCount already set. A drawing with a
// frame of m_nError 1 is left out. The file is written whole in one replacement, or not at
// all: an error (the disk full, the file held) keeps the old results as they were, so
// earlier results never mix with these. When every drawing is left out the old file is
// deleted. Answers the frames written for the last drawing written, 0 when none.
platform::Result<int> WriteCheckResults(const std::filesystem::path& file,
                                        const std::vector<CPlotNode*>& frames,
                                        const std::map<std::string, std::string>& signCodes);

// One frame's keys, numbered `number`, in the section of its drawing.
void WriteFrameResult(platform::profile::ProfileDocument& results, const CPlotNode& node,
                      int number, const std::map<std::string, std::string>& signCodes);

struct CheckCounts {
  int files = 0, frames = 0, warnings = 0, errors = 0, layers = 0, fonts = 0;
};
// The template with its placeholders replaced and each "\r\n" written out as the two
// characters turned into a line break.
std::string MakeCheckSummary(std::string_view format, const CheckCounts& counts);
