// Small edits of a drawing database: the current space, layers, text styles, lines and
// texts, and the reload and bind of references (xref_binding.h binds a whole drawing). The
// working database is the current document's. A failure gives a null id, false or the
// database's error, and prints nothing.
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/host_api.h"

// True when model space is current (TILEMODE on).
bool IsModelSpace(platform::cad::Host& host);
// Appends `entity` to the current space of `db` (the working database when null): model
// space with TILEMODE on, else the current layout's block.
platform::Result<platform::cad::ObjectId> AppendToCurrentSpace(
    platform::cad::Host& host, platform::cad::Database* db,
    std::unique_ptr<platform::cad::Entity> entity);
bool HasBlockRecord(const platform::cad::Database& db, std::string_view name);
// The layer of that name in the working database, made with the colour when missing.
platform::cad::ObjectId GetOrCreateLayer(platform::cad::Host& host, std::string_view name,
                                         int colorIndex);
// The same, made with the colour, linetype and lineweight of `source`; null when
// `source` is missing.
platform::cad::ObjectId GetOrCreateLayerLike(platform::cad::Host& host, std::string_view name,
                                             std::string_view source);
void SetWorkingLayerOn(platform::cad::Host& host, std::string_view name, bool on);
void SetLayerOn(platform::cad::Database& db, std::string_view name, bool on);
void SetLayerColorIndex(platform::cad::Host& host, std::string_view name, int colorIndex);
// Every layer whose name contains `text` (with case); false without a drawing.
bool SetMatchingLayersColor(platform::cad::Host& host, std::string_view text, int colorIndex);
// The text style of that exact name, made with the typeface "宋体" (character set 134)
// when missing.
platform::cad::ObjectId GetTextStyleId(platform::cad::Host& host, std::string_view name);
platform::cad::ObjectId GetTextStyleId(platform::cad::Database& db, std::string_view name);
// Lines and texts in the current space of the working drawing, or of `document`, which
// need not be current (a window that pumps messages may let the person activate another).
bool AddLine(platform::cad::Host& host, const platform::cad::Point3d& start,
             const platform::cad::Point3d& end);
bool AddLine(platform::cad::Host& host, platform::cad::Document& document,
             const platform::cad::Point3d& start, const platform::cad::Point3d& end);
bool AddText(platform::cad::Host& host, std::string_view text,
             const platform::cad::Point3d& position, double rotation, double height,
             double widthFactor, platform::cad::ObjectId style);
bool AddText(platform::cad::Host& host, platform::cad::Document& document, std::string_view text,
             const platform::cad::Point3d& position, double rotation, double height,
             double widthFactor, platform::cad::ObjectId style);
bool AddMText(platform::cad::Host& host, std::string_view text,
              const platform::cad::Point3d& location, double rotation, double height,
              platform::cad::ObjectId style);
bool AddMText(platform::cad::Host& host, platform::cad::Document& document, std::string_view text,
              const platform::cad::Point3d& location, double rotation, double height,
              platform::cad::ObjectId style);
// Reloads each reference block and binds it when the reload worked; the ids bound. Each
// one left as it was goes into `refused` (when given) with the reload's or bind's error.
std::vector<platform::cad::ObjectId> ReloadAndBindXrefs(
    platform::cad::Host& host, platform::cad::Database& db,
    const std::vector<platform::cad::ObjectId>& blocks,
    std::vector<std::pair<platform::cad::ObjectId, platform::Error>>* refused = nullptr);
