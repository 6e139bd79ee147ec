// The drawing check's two symbol-table checks: layers against the office's standard
// layer list ("TmpLayersInfo.ini" from the client), and text styles whose font files the
// host cannot find. Neither changes the drawing.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/host_api.h"

// Standard layers: name (exact) -> "colour|linetype".
using StandardLayers = std::map<std::string, std::string>;

// [Layers] Count, N%d, C%d, S%d from 0: an entry with a name and a colour or a linetype;
// a later one of the same name replaces an earlier one. A count past the bound of
// listed_counts.h is told on `host`'s command line.
StandardLayers LoadStandardLayers(const std::filesystem::path& file,
                                  platform::cad::Host* host = nullptr);

struct LayerFinding {
  std::string name, colour, linetype, standardColour, standardLinetype;
};
// The layers that are not in the list or differ from it ("0", "Defpoints" and reference
// layers left out), in table order.
std::vector<LayerFinding> CheckLayers(const platform::cad::Database& db,
                                      const StandardLayers& standard);

struct FontFinding {
  std::string style, font, bigFontAnswer, bigFont;  // files as tested: lower-case, ".shx"
};
// The text styles whose font or big-font file the host's file search does not find, in
// table order. TrueType files and empty names are never missing.
std::vector<FontFinding> CollectMissingFontStyles(platform::cad::Host& host,
                                                  const platform::cad::Database& db);
