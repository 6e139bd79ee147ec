/*
 * Turns a name template and a frame's texts into the base name of its output files. Both public
 * functions go through ApplyTemplet and differ only in whether a page number of one character is
 * padded. Placeholders are replaced one after another in the same string, and MakeSafeFileName
 * comes last so that it also covers the inserted texts.
 */
#include "cadplugin/tools/batch_plot/batch/output_naming.h"

#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/tools/plot_node.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/text/trim.h"

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text
// can't loop forever. The searched text must not be empty, as it would match without end.
void ReplaceEvery(std::string& text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::string ApplyTemplet(std::string_view templet, const OutputNameFields& f, bool padPage) {
  std::string text;
  if (templet.empty()) {
    text = f.code.empty() ? f.name : f.name + "-" + f.code;
    MakeSafeFileName(text);
    return text;
  }
  text = platform::text::to_upper(templet);
  if (!f.code.empty()) {
    ReplaceEvery(text, "{DRAWCODE}", f.code);
    ReplaceEvery(text, "{DRAWNAME}", f.name);
  } else {
    ReplaceEvery(text, "{DRAWNAME}", f.name);
    ReplaceEvery(text, "{DRAWCODE}", "");
  }
  std::string page = f.pageNum;
  // One character, however many bytes it takes ("三" as much as "3").
  if (padPage && platform::text::utf8_to_utf32(page).size() == 1)
    page = "0" + page;
  // The total is joined only to a number that is there: "3" of "10" gives "03-10" padded and
  // "3-10" as stored, while a total alone gives nothing.
  if (!page.empty() && !f.pageMax.empty())
    page += "-" + f.pageMax;
  const size_t sheetAt = text.find("{PAGESIZE}");
  ReplaceEvery(text, "{PAGESIZE}", f.sheet);
  ReplaceEvery(text, "{COMPLETED}", f.completed);
  ReplaceEvery(text, "{PAGENUM}", page);
  ReplaceEvery(text, "{EDITION}", f.edition);
  // The position is taken before the trim, as the name was always made.
  text = std::string(platform::text::trim(text));
  // With an empty sheet this index points at what followed the placeholder: "N1_{PAGESIZE}_03"
  // becomes "N1__03", and one of the two underscores goes.
  if (f.sheet.empty() && sheetAt != std::string::npos && sheetAt > 2 && sheetAt < text.size() &&
      text[sheetAt - 1] == '_' && text[sheetAt] == '_')
    text.erase(sheetAt, 1);
  while (!text.empty() && text.back() == '_')
    text.pop_back();
  MakeSafeFileName(text);
  return text;
}

OutputNameFields NameFieldsOf(const CPlotNode& node) {
  return {node.m_strDrawCode, node.m_strDrawName,  node.m_strPageNum, node.m_strPageMax,
          node.m_strPageSize, node.m_strCompleted, node.m_strEdition};
}

}  // namespace

std::string ComposeOutputFileName(std::string_view templet, const OutputNameFields& fields) {
  return ApplyTemplet(templet, fields, true);
}

std::string BuildOutputFileName(std::string_view templet, const CPlotNode& node) {
  return ApplyTemplet(templet, NameFieldsOf(node), false);
}
