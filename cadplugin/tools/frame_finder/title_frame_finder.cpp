/*
 * Reads the drawing number, name and page numbers out of a title frame inserted as a block.
 * Configuration entries pair a label text with a rectangle given relative to that label.
 * RecognizeFrame explodes the block into temporary entities, finds texts equal to a configured
 * label, and scales and rotates each rectangle to fit the label as drawn. It then collects the
 * texts inside each window and stores them by field. Entries are loaded on first use and kept in
 * the finder, while the matches are rebuilt for each block.
 */
#include "cadplugin/tools/frame_finder/title_frame_finder.h"

#include <cmath>
#include <memory>

#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/tools/frame_window.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/entity_edit.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"
#include "platform/text/trim.h"

namespace cad = platform::cad;

namespace {

constexpr const char* kEmSection = "EM";
// The profile buffer of each value: 260 characters.
constexpr std::size_t kEmValueChars = 260;
constexpr size_t kEmFieldCount = 7;

constexpr const char* kFieldDrawCode = "TZBH";
constexpr const char* kFieldDrawName = "TZMC";
constexpr const char* kFieldPageNum = "TZYH";

// Only '\r' is replaced, by a space, and the ends are trimmed afterwards: "A\rB\r" becomes "A B".
std::string WithoutLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == '\r')
      c = ' ';
  }
  return std::string(platform::text::trim(text, platform::text::kAsciiWhiteSpace));
}

bool HasDigit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

// `offset` (x, y) scaled, rotated by `angle` about `base`.
cad::Point3d Corner(const cad::Point3d& base, double x, double y, double angle) {
  // The offset is turned counter-clockwise: (10, 0) at 90 degrees lands 10 above the base point.
  // The angle is in radians, as std::cos expects.
  const double c = std::cos(angle), s = std::sin(angle);
  return {base.x + x * c - y * s, base.y + x * s + y * c, base.z};
}

}  // namespace

std::filesystem::path DefaultTitleFrameConfig() {
  return GetModuleFolder() / "DwgSplit" / "TKConfig.ini";
}

// Needs seven fields, each closed by ";". "TZBH;No;3;0;0;40;8;" splits into eight pieces and is
// accepted; without the last ";" there are seven and it is refused. On refusal the entry is left
// untouched.
bool ParseEmEntry(const std::string& value, CEmCls* entry) {
  if (value.empty())
    return false;
  std::vector<std::string> fields = SplitString(value, ";");
  // The last piece follows the seventh ";": a field without its ";" does not count.
  if (fields.size() < kEmFieldCount + 1)
    return false;
  if (fields[0] != kFieldDrawCode && fields[0] != kFieldDrawName && fields[0] != kFieldPageNum)
    return false;
  entry->strField = fields[0];
  entry->strLabel = fields[1];
  entry->dLabelHeight = LeadingNumber(fields[2]);
  entry->x1 = LeadingNumber(fields[3]);
  entry->y1 = LeadingNumber(fields[4]);
  entry->x2 = LeadingNumber(fields[5]);
  entry->y2 = LeadingNumber(fields[6]);
  return true;
}

// The smaller number is taken as the page and the larger as the total, whichever comes first:
// "12\r3" gives page 3 of 12. Both results are cleared at the start, so any refusal leaves them
// empty. A second '\r' also refuses, since the rest is then not all digits.
bool SplitSheetNumbers(const std::string& text, std::string* pPageNum, std::string* pPageMax) {
  pPageNum->clear();
  pPageMax->clear();
  const size_t cr = text.find('\r');
  if (cr == std::string::npos)
    return false;
  const std::string first = text.substr(0, cr), second = text.substr(cr + 1);
  if (first.empty() || second.empty() || !IsAllDigits(first) || !IsAllDigits(second))
    return false;
  const long a = LeadingInteger(first), b = LeadingInteger(second);
  *pPageNum = std::to_string(a < b ? a : b);
  *pPageMax = std::to_string(a < b ? b : a);
  return true;
}

bool CTitleFrameFinder::LoadEntries() {
  m_entries.clear();
  namespace profile = platform::profile;
  const profile::ReadBatch batch;
  // The count comes from the file, so it is bounded before it drives the loop.
  const int count = static_cast<int>(BoundListedCount(
      profile::get_int(m_config, kEmSection, "EMNums", 0), m_config, "EMNums", &m_host));
  // Keys are numbered from EM1. An entry that does not parse is skipped and the later ones are
  // still read.
  for (int i = 1; i <= count; ++i) {
    CEmCls entry;
    const std::string value = profile::get_string(
        m_config, kEmSection, platform::text::format("EM%d", i), "", kEmValueChars);
    if (ParseEmEntry(value, &entry))
      m_entries.push_back(std::move(entry));
  }
  // Set even when nothing was loaded, so RecognizeFrame does not read the file again for every
  // block.
  m_bLoaded = true;
  // Reports whether entries were listed, not whether any of them parsed.
  return count > 0;
}

// Returns true as soon as one label matched, even if the windows yield no text. On false the four
// outputs keep their former values.
bool CTitleFrameFinder::RecognizeFrame(const cad::BlockReference& reference, std::string* pDrawCode,
                                       std::string* pDrawName, std::string* pPageNum,
                                       std::string* pPageMax) {
  if (!m_bLoaded)
    (void)LoadEntries();  // without entries nothing matches: no frame recognised
  m_matches.clear();
  {
    // Temporary copies: the drawing stays as it is.
    platform::Result<std::vector<std::unique_ptr<cad::Entity>>> parts = cad::explode(reference);
    if (!parts.ok())
      return false;
    for (const std::unique_ptr<cad::Entity>& part : parts.value()) {
      const auto* text = dynamic_cast<const cad::Text*>(part.get());
      if (text == nullptr)
        continue;
      const std::string label(
          platform::text::trim(text->text_string(), platform::text::kAsciiWhiteSpace));
      const cad::Point3d at = text->position();
      for (const CEmCls& entry : m_entries) {
        // A label height of 0 would be the divisor below, so such an entry can never match.
        if (!EqualIgnoreSpaces(label, entry.strLabel) || entry.dLabelHeight == 0)
          continue;
        // An entry made for a label of height 3 and found at height 6 gives g = 2, so an offset of
        // (10, 5) becomes (20, 10).
        const double g = text->height() / entry.dLabelHeight;
        const double angle = text->rotation();
        m_matches.push_back({entry.strField,
                             entry.strLabel,
                             {Corner(at, entry.x1 * g, entry.y1 * g, angle),
                              Corner(at, entry.x2 * g, entry.y1 * g, angle),
                              Corner(at, entry.x2 * g, entry.y2 * g, angle),
                              Corner(at, entry.x1 * g, entry.y2 * g, angle)}});
      }
    }
  }
  if (m_matches.empty())
    return false;
  // Counted before the reading loop, because the choice made there depends on the total.
  size_t codeLabels = 0;
  for (const Match& match : m_matches)
    codeLabels += match.field == kFieldDrawCode ? 1 : 0;
  std::string name, number, pageNum, pageMax, code;
  // With a single number label, its text is taken even without a digit. With two or more, a text
  // without digits is passed over, and among several with digits the last one wins.
  for (const Match& match : m_matches) {
    // A window without texts leaves its field empty, which the checks below read as such.
    (void)ReadFieldInWindow(match.field, match.label, match.corners[0], match.corners[1],
                            match.corners[2], match.corners[3], &name, &number, &pageNum, &pageMax);
    // With two number labels (a designer's box beside the number), the text with a
    // digit is the number.
    if (match.field == kFieldDrawCode && (codeLabels < 2 || HasDigit(number)))
      code = number;
  }
  *pDrawCode = code;
  *pDrawName = name;
  *pPageNum = pageNum;
  *pPageMax = pageMax;
  return true;
}

// The name pointer comes before the number pointer here, the reverse of RecognizeFrame. All are
// std::string*, so the compiler would not notice a swap.
int CTitleFrameFinder::ReadFieldInWindow(const std::string& strField, const std::string& strLabel,
                                         const cad::Point3d& ptA, const cad::Point3d& ptB,
                                         const cad::Point3d& ptC, const cad::Point3d& ptD,
                                         std::string* pDrawName, std::string* pDrawCode,
                                         std::string* pPageNum, std::string* pPageMax) {
  std::string text;
  const int found = CollectTextsInWindow(strLabel, ptA, ptB, ptC, ptD, &text);
  // Any result other than 1 leaves the outputs as they were, and the caller gets that result back.
  if (found != 1)
    return found;
  if (strField == kFieldDrawCode)
    *pDrawCode = WithoutLineBreaks(text);
  else if (strField == kFieldDrawName)
    *pDrawName = WithoutLineBreaks(text);
  else if (strField == kFieldPageNum)
    (void)SplitSheetNumbers(text, pPageNum, pPageMax);  // unsplit: both "", as wanted
  return found;
}

int CTitleFrameFinder::CollectTextsInWindow(const std::string& strLabel, const cad::Point3d& ptA,
                                            const cad::Point3d& ptB, const cad::Point3d& ptC,
                                            const cad::Point3d& ptD, std::string* pOut) {
  // The leading "::" picks the free function; the bare name would find this member instead.
  return ::CollectTextsInWindow(m_host, strLabel, ptA, ptB, ptC, ptD, pOut);
}
