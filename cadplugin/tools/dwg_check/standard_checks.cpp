/*
 * Reads a list of standard layers from an ini file and compares a drawing's layers with it, and
 * separately looks up the font files that text styles name. LoadStandardLayers packs each entry
 * into one "colour|linetype" text and CheckLayers splits it again, so the two must agree on the
 * separator. Both checks walk a symbol table by record id, pass over erased records and give an
 * empty list when the table is absent.
 */
#include "cadplugin/tools/dwg_check/standard_checks.h"

#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/text_helpers.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/profile/profile.h"
#include "platform/text/case.h"
#include "platform/text/format.h"

namespace cad = platform::cad;

namespace {

constexpr std::size_t kLayerValueChars = 2048;

bool EndsWith(const std::string& text, const char* end) {
  const std::string tail(end);
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Expects a lower-case name, as the comparison is exact: "ARIAL.TTF" would not match.
// CollectMissingFontStyles lower-cases both file names first.
bool IsTrueType(const std::string& file) {
  return EndsWith(file, ".ttf") || EndsWith(file, ".ttc");
}

// The name as tested ("simplex.shx"), and whether the host misses it.
bool FontMissing(cad::Host& host, std::string* file) {
  if (file->empty() || IsTrueType(*file))
    return false;
  // Changed in place, so the caller's finding shows the name that was looked up: "txt" becomes
  // "txt.shx".
  if (!EndsWith(*file, ".shx"))
    file->append(".shx");
  return host.find_file(*file).empty();
}

}  // namespace

StandardLayers LoadStandardLayers(const std::filesystem::path& file, cad::Host* host) {
  namespace profile = platform::profile;
  StandardLayers layers;
  const profile::ReadBatch batch;
  const int count = static_cast<int>(
      BoundListedCount(profile::get_int(file, "Layers", "Count", 0), file, "Count", host));
  for (int i = 0; i < count; ++i) {
    // The index completes the key, so entry 0 is read from N0, C0 and S0; a missing key reads as
    // empty.
    auto key = [&](const char* pattern) {
      return profile::get_string(file, "Layers", platform::text::format(pattern, i), "",
                                 kLayerValueChars);
    };
    const std::string name = key("N%d"), colour = key("C%d"), linetype = key("S%d");
    if (!name.empty() && (!colour.empty() || !linetype.empty()))
      layers[name] = colour + "|" + linetype;
  }
  return layers;
}

std::vector<LayerFinding> CheckLayers(const cad::Database& db, const StandardLayers& standard) {
  std::vector<LayerFinding> found;
  const cad::SymbolTable* table = db.layer_table();
  if (table == nullptr)
    return found;
  for (cad::ObjectId id : table->records()) {
    const auto* layer = db.object_as<cad::LayerTableRecord>(id);
    if (layer == nullptr || layer->is_erased())
      continue;
    const std::string name = layer->name();
    if (name.empty() || name == "0" || name == "Defpoints" || name.find('|') != std::string::npos)
      continue;
    LayerFinding finding{name, std::to_string(layer->color().color_index()), layer->linetype(), "",
                         ""};
    // A layer without an entry is reported with both standard fields empty; one that differs has
    // at least one of them filled.
    const auto entry = standard.find(name);
    if (entry != standard.end()) {
      const std::vector<std::string> parts = SplitString(entry->second, "|");
      if (parts.size() != 2)
        continue;
      finding.standardColour = parts[0];
      finding.standardLinetype = parts[1];
      // An empty standard half demands nothing. Against "7|Continuous", colour 7 with linetype
      // CONTINUOUS passes because linetypes ignore case, while colour 3 is reported.
      const bool otherLinetype = !finding.standardLinetype.empty() &&
                                 !EqualNoCase(finding.standardLinetype, finding.linetype);
      const bool otherColour =
          !finding.standardColour.empty() && finding.standardColour != finding.colour;
      if (!otherLinetype && !otherColour)
        continue;
    }
    found.push_back(std::move(finding));
  }
  return found;
}

std::vector<FontFinding> CollectMissingFontStyles(cad::Host& host, const cad::Database& db) {
  std::vector<FontFinding> found;
  const cad::SymbolTable* table = db.text_style_table();
  if (table == nullptr)
    return found;
  for (cad::ObjectId id : table->records()) {
    const auto* style = db.object_as<cad::TextStyleTableRecord>(id);
    if (style == nullptr || style->is_erased())
      continue;
    FontFinding finding{style->name(), platform::text::to_lower(style->file_name()), "否",
                        platform::text::to_lower(style->big_font_file_name())};
    // Says that the style names a big font that is not TrueType, whether or not the host finds it.
    if (!finding.bigFont.empty() && !IsTrueType(finding.bigFont))
      finding.bigFontAnswer = "是";
    // Both calls run before the test: inside the || a missing font would skip the second, and
    // bigFont would be reported without its ".shx".
    const bool fontMissing = FontMissing(host, &finding.font);
    const bool bigMissing = FontMissing(host, &finding.bigFont);
    if (fontMissing || bigMissing)
      found.push_back(std::move(finding));
  }
  return found;
}
