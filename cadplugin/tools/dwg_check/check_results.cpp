/*
 * Converts checked title frames into the profile file the plot manager reads, and check counts
 * into the summary text. All sections are built in a document in memory first and reach the disk
 * in a single write at the end. Frames are expected grouped by drawing, because the numbering
 * restarts whenever the drawing key changes from one frame to the next.
 */
#include "cadplugin/tools/dwg_check/check_results.h"

#include <set>

#include "common/json/json_text.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file_ops.h"
#include "platform/text/format.h"

namespace {

// Taken out of "KW%d", in this order.
constexpr const char kKeywordDrops[] = "\"'=<>&%";

// The writer may end its output with a line break, which would split the profile value, so one is
// taken off.
std::string JsonQuoted(const std::string& text) {
  std::string quoted;
  WriteJsonText(Json::Value(text), quoted);
  if (!quoted.empty() && quoted.back() == '\n')
    quoted.pop_back();
  return quoted;
}

// Tags without a role code are left out. A tag with code "A" and text "x" gives
// [{"Code":"A","Info":"x"}]; with no match at all the result is "[]".
std::string SignatureArray(const CPlotNode& node,
                           const std::map<std::string, std::string>& signCodes) {
  std::string items;
  for (const auto& [tag, info] : node.m_mapSign) {
    const auto code = signCodes.find(tag);
    if (code == signCodes.end())
      continue;
    if (!items.empty())
      items += ",";
    items += "{\"Code\":" + JsonQuoted(code->second) + ",\"Info\":" + JsonQuoted(info) + "}";
  }
  return "[" + items + "]";
}

// The search resumes behind the inserted text, so a replacement is not itself replaced again.
// `from` must not be empty, or the search would never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

void WriteFrameResult(platform::profile::ProfileDocument& results, const CPlotNode& node,
                      int number, const std::map<std::string, std::string>& signCodes) {
  using platform::text::format;
  const std::string section = "FDwg" + node.m_strDwgKey;
  auto put = [&](const char* key, const std::string& value) {
    // A key the profile functions refuse (a line break in a text) leaves the frame
    // without it; the plot manager reads its defaults.
    (void)results.write_string(section, format(key, number), value);
  };
  put("DN%d", node.m_strDrawName);
  put("DC%d", node.m_strDrawCode);
  put("TF%d", node.m_strPageSize);
  put("BJ%d", node.m_strLayout);
  put("PN%d", node.m_strPageNum);
  put("ED%d", node.m_strExtents);
  // The fraction is cut off: 2.5 is written as 2, and 0.5 becomes 0 and gets no SB key. The scale
  // text below is written in either case.
  const int scale = static_cast<int>(node.m_dScale);
  if (scale >= 1)
    put("SB%d", format("%d", scale));
  put("SS%d", node.m_strScaleText);
  std::string keywords = node.m_strTexts;
  for (const char* drop = kKeywordDrops; *drop != '\0'; ++drop)
    std::erase(keywords, *drop);
  put("KW%d", keywords);
  put("SG%d", SignatureArray(node, signCodes));
}

platform::Result<int> WriteCheckResults(const std::filesystem::path& file,
                                        const std::vector<CPlotNode*>& frames,
                                        const std::map<std::string, std::string>& signCodes) {
  // Collected in a pass of its own, since an error may sit in a later frame of a drawing: if only
  // its third frame has one, the first two must be dropped as well.
  std::set<std::string> excluded;
  for (const CPlotNode* node : frames) {
    if (node->m_nError == 1)
      excluded.insert(node->m_strDwgKey);
  }
  // No frames at all leaves an existing file untouched.
  if (frames.empty())
    return 0;
  platform::profile::ProfileDocument results;
  int number = 0;
  const std::string* lastKey = nullptr;
  for (const CPlotNode* node : frames) {
    if (excluded.count(node->m_strDwgKey) != 0)
      continue;
    // A new drawing starts: its frame count is written once and its numbers begin at 0 again. Rows
    // A, A, B give A the numbers 0 and 1, B the number 0, and the return value 1.
    if (lastKey == nullptr || *lastKey != node->m_strDwgKey) {
      // A file id the profile functions refuse (a line break in it) refuses its frames'
      // keys too: the plot manager finds no frames of that drawing.
      (void)results.write_string("FDwg" + node->m_strDwgKey, "FCount",
                                 std::to_string(node->m_nFrameCount));
      number = 0;
      lastKey = &node->m_strDwgKey;
    }
    WriteFrameResult(results, *node, number, signCodes);
    ++number;
  }
  // The old results go read-only or not: these replace them.
  std::error_code error;
  if (std::filesystem::exists(file, error))
    (void)platform::fs::set_read_only(file, false);  // if it stays, the writes below fail
  // No drawing passed. A failed deletion matters only if the file is still there.
  if (lastKey == nullptr) {
    platform::Result<void> deleted = platform::fs::delete_file(file);
    if (!deleted.ok() && std::filesystem::exists(file, error))
      return deleted.error();
    return 0;
  }
  ATELION_RETURN_IF_ERROR(platform::profile::write_profile(file, results));
  return number;
}

std::string MakeCheckSummary(std::string_view format, const CheckCounts& counts) {
  std::string text(format);
  const std::pair<const char*, int> fields[] = {
      {"{FILENUM}", counts.files},   {"{DWGNUM}", counts.frames},   {"{WARNNUM}", counts.warnings},
      {"{ERRORNUM}", counts.errors}, {"{LAYERNUM}", counts.layers}, {"{FONTNUM}", counts.fonts}};
  for (const auto& [placeholder, value] : fields)
    ReplaceAll(text, placeholder, std::to_string(value));
  // The template spells the line break as four characters, backslash r backslash n; they become a
  // real carriage return and line feed.
  ReplaceAll(text, "\\r\\n", "\r\n");
  return text;
}
