// The title-frame field recogniser: reads the drawing name, drawing number and sheet
// numbers of a frame whose block prints them as plain texts. "TKConfig.ini" (folder
// "DwgSplit" beside the plug-in) lists, per field, the label printed in the frame and
// where, relative to that label, the value is written; the recogniser finds the labels
// among the frame block's texts and reads the texts inside their windows.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cad/db/geometry.h"
#include "platform/cad/host/host_api.h"

namespace platform::cad {
class BlockReference;
}

// One recognition entry of "TKConfig.ini".
struct CEmCls {
  std::string strField;  // "TZMC" (name), "TZBH" (number) or "TZYH" (sheet number)
  std::string strLabel;  // compared ignoring blanks
  double dLabelHeight = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the value window, relative to the label
};

// Where the recogniser reads its entries: DwgSplit/TKConfig.ini in the plug-in's folder.
std::filesystem::path DefaultTitleFrameConfig();

// The fields "EM%d" of the configuration read into an entry: seven ";"-terminated fields
// (field name, label, height, x1, y1, x2, y2); false for an empty value, fewer fields or
// another field name. A number that is no number counts as 0.
bool ParseEmEntry(const std::string& value, CEmCls* entry);
// A sheet text "3\r12" (either order): the smaller number and the larger, true. Without a
// carriage return, with an empty part or one that is not all digits: both "", false.
bool SplitSheetNumbers(const std::string& text, std::string* pPageNum, std::string* pPageMax);

class CTitleFrameFinder {
 public:
  explicit CTitleFrameFinder(platform::cad::Host& host,
                             std::filesystem::path config = DefaultTitleFrameConfig())
      : m_host(host), m_config(std::move(config)) {}

  // Empties the entries and reads them again; true when "EMNums" is above 0.
  bool LoadEntries();
  // The frame `reference` (of the working drawing) read through the configured labels.
  // True when at least one label was found: the four outputs are then set (possibly to
  // empty texts); false leaves them as they were. The file is read on the first call.
  bool RecognizeFrame(const platform::cad::BlockReference& reference, std::string* pDrawCode,
                      std::string* pDrawName, std::string* pPageNum, std::string* pPageMax);
  // Reads the window A, B, C, D (the label left out) into the output of `strField`;
  // answers as CollectTextsInWindow.
  int ReadFieldInWindow(const std::string& strField, const std::string& strLabel,
                        const platform::cad::Point3d& ptA, const platform::cad::Point3d& ptB,
                        const platform::cad::Point3d& ptC, const platform::cad::Point3d& ptD,
                        std::string* pDrawName, std::string* pDrawCode, std::string* pPageNum,
                        std::string* pPageMax);
  // The window's texts, highest first, without `strLabel` (frame_window.h).
  int CollectTextsInWindow(const std::string& strLabel, const platform::cad::Point3d& ptA,
                           const platform::cad::Point3d& ptB, const platform::cad::Point3d& ptC,
                           const platform::cad::Point3d& ptD, std::string* pOut);

  const std::vector<CEmCls>& entries() const { return m_entries; }

 private:
  struct Match {
    std::string field;
    std::string label;
    std::array<platform::cad::Point3d, 4> corners;
  };

  platform::cad::Host& m_host;
  std::filesystem::path m_config;
  std::vector<CEmCls> m_entries;
  bool m_bLoaded = false;
  std::vector<Match> m_matches;  // per call
};
