#include <system_error>
#include <utility>
#include <vector>

#include "cadplugin/acorel/shipped_files.h"
#include "platform/profile/profile.h"

namespace acorel_shipped {

namespace {

struct Entry {
  const char* section;
  const char* key;
  std::string value;
};

platform::Result<void> WriteEntries(const std::filesystem::path& file,
                                    const std::vector<Entry>& entries) {
  std::error_code ignored;
  // Written afresh: a build never keeps what an earlier one wrote.
  std::filesystem::remove(file, ignored);
  for (const Entry& entry : entries) {
    platform::Result<void> written =
        platform::profile::write_string(file, entry.section, entry.key, entry.value);
    if (!written.ok())
      return written;
  }
  return platform::Success{};
}

}  // namespace

platform::Result<void> WriteShippedSettings(const std::filesystem::path& folder) {
  // The directory's configuration as the tools read it when no key is given, written out
  // so that a user sees what to change; the specialties offered to a new project's books.
  const std::vector<Entry> directory = {
      {"DwgDir", "DRItemName", "BOOK|XM|DR_XH|DR_TM|DR_TF|DR_TH|DR_ZS|DR_BZ"},
      {"DwgDir", "DRItemTitle", "分册|项目|序号|图纸名称|图幅|图号|张数|备注"},
      {"DwgDir", "DRItemShow", "1|1|1|1|1|1|1|0"},
      {"DwgDir", "DRItemDirect", "1|2|0|1|0|1|0|0"},
      {"DwgDir", "DRGridWidth", "0|120|60|300|60|160|60|180"},
      {"DwgDir", "DRPageShowCols", "3"},
      {"DwgDir", "DRHeadPageNums", "16"},
      {"DwgDir", "DRNextPageNums", "19"},
      {"DwgDir", "DRHeadPageTmp", kHeadPageTemplate},
      {"DwgDir", "DRNextPageTmp", kNextPageTemplate},
      {"DwgDir", "TKDrawNameTmp", "图纸目录{BookName}-第{PageNum}页"},
      {"DwgDir", "ZYSets", "建筑,结构,给排水,暖通,电气"},
      {"DwgDir", "ZYGetZT", "项目负责人|说明"},
  };
  if (platform::Result<void> r = WriteEntries(folder / "TLVantorDwgDir.ini", directory); !r.ok())
    return r;
  const std::vector<Entry> tools = {
      {"Setting", "OnlyPrnNotCrDwg", "0"},   {"Setting", "AfterPrnToSave", "0"},
      {"DwgEdit", "ArName", kDwgEditTitles}, {"DwgEdit", "ArWidth", kDwgEditWidths},
      {"DwgEdit", "ArMark", kDwgEditTags},   {"DwgEdit", "ArShow", kDwgEditShown},
  };
  return WriteEntries(folder / "TLVantorPlotSet.ini", tools);
}

}  // namespace acorel_shipped
