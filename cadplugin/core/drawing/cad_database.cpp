/*
 * Edits a drawing through its database: finds or makes layers and text styles, builds lines and
 * texts as lists of DXF tags, and reloads and binds references. Edits of the working drawing look
 * up the current document first and stop when there is none. Where an overload for the working
 * drawing has a twin that takes a document or database, it forwards to that twin. The entity
 * builders share one path: EntityHead starts the tag list, the function adds its own tags in
 * order, and AppendToSpaceOf stores the entity in the document's current space.
 */
#include "cadplugin/core/drawing/cad_database.h"

#include <filesystem>

#include "platform/cad/base/status.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/refs/xrefs.h"

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

namespace {

constexpr int kColorByBlock = 0;
constexpr const char* kTextStyleTypeface = "宋体";
constexpr int kChineseCharset = 134;
constexpr int kVariablePitchSwiss = 2;

// The pointer belongs to the document that is current now, so look it up again after another
// document may have been activated.
cad::Database* WorkingDatabase(cad::Host& host) {
  cad::Document* document = host.documents().current();
  return document == nullptr ? nullptr : &document->database();
}

// Null both when the database has no layer table and when the name leads to no layer record.
cad::LayerTableRecord* FindLayer(cad::Database& db, std::string_view name) {
  cad::SymbolTable* layers = db.layer_table();
  return layers == nullptr ? nullptr : db.object_as<cad::LayerTableRecord>(layers->get_at(name));
}

// DXF keeps y and z at 10 and 20 above the code of x: code 11 gives 11, 21 and 31.
void AppendPoint(std::vector<dxf::Tag>& tags, int code, const cad::Point3d& p) {
  tags.push_back(dxf::real_tag(code, p.x));
  tags.push_back(dxf::real_tag(code + 10, p.y));
  tags.push_back(dxf::real_tag(code + 20, p.z));
}

// The tags every entity here starts with. Group 8 puts it on the current layer, or on "0" when the
// header names none. Tags added before the next group 100 still belong to the AcDbEntity part.
std::vector<dxf::Tag> EntityHead(cad::Database& db) {
  return {{100, "AcDbEntity"}, {8, db.header_text("$CLAYER", "0")}};
}

// Text entities refer to their style by name, not by id; an id that leads to no record becomes
// "Standard".
std::string StyleName(cad::Database& db, cad::ObjectId style) {
  auto* record = db.object_as<cad::SymbolTableRecord>(style);
  return record == nullptr ? "Standard" : record->name();
}

// The space of `document` that receives new entities, current or not.
platform::Result<cad::ObjectId> AppendToSpaceOf(cad::Host& host, cad::Document& document,
                                                std::unique_ptr<cad::Entity> entity) {
  return document.database().append_entity(std::move(entity),
                                           host.layouts().current_space(document));
}

}  // namespace

bool IsModelSpace(cad::Host& host) {
  // Without a document the host's TILEMODE decides, and anything but "0" counts as model space.
  cad::Document* document = host.documents().current();
  return document == nullptr ? host.get_variable("TILEMODE") != "0"
                             : host.layouts().in_model_space(*document);
}

platform::Result<cad::ObjectId> AppendToCurrentSpace(cad::Host& host, cad::Database* db,
                                                     std::unique_ptr<cad::Entity> entity) {
  cad::Document* document = host.documents().current();
  // Null and the current document's own database take the same way: the layout manager knows the
  // current space of an open document.
  if (db == nullptr || (document != nullptr && db == &document->database())) {
    if (document == nullptr)
      return platform::Error{cad::kStatusInvalidInput, "no drawing is open"};
    return document->database().append_entity(std::move(entity),
                                              host.layouts().current_space(*document));
  }
  // Any other database is judged by its own header. A missing $TILEMODE counts as 1, which means
  // model space.
  const cad::ObjectId space =
      db->header_integer("$TILEMODE", 1) != 0 ? db->model_space_id() : db->paper_space_id();
  return db->append_entity(std::move(entity), space);
}

bool HasBlockRecord(const cad::Database& db, std::string_view name) {
  cad::SymbolTable* blocks = db.block_table();
  return blocks != nullptr && blocks->has(name);
}

cad::ObjectId GetOrCreateLayer(cad::Host& host, std::string_view name, int colorIndex) {
  cad::Database* db = WorkingDatabase(host);
  if (db == nullptr || db->layer_table() == nullptr)
    return {};
  // A layer that exists is returned as it is; `colorIndex` matters only for a new one.
  if (cad::LayerTableRecord* layer = FindLayer(*db, name))
    return layer->object_id();
  platform::Result<cad::ObjectId> made = db->add_layer(name, cad::Color::from_index(colorIndex));
  return made.ok() ? made.value() : cad::ObjectId();
}

cad::ObjectId GetOrCreateLayerLike(cad::Host& host, std::string_view name,
                                   std::string_view source) {
  cad::Database* db = WorkingDatabase(host);
  if (db == nullptr)
    return {};
  // The source is looked up before `name`, so a missing source gives a null id even when the
  // wanted layer already exists.
  cad::LayerTableRecord* model = FindLayer(*db, source);
  if (model == nullptr)
    return {};
  if (cad::LayerTableRecord* layer = FindLayer(*db, name))
    return layer->object_id();
  platform::Result<cad::ObjectId> made =
      db->add_layer(name, model->color(), model->linetype(), model->line_weight());
  return made.ok() ? made.value() : cad::ObjectId();
}

void SetLayerOn(cad::Database& db, std::string_view name, bool on) {
  // The record stores the opposite state, off, hence the negation. A name that is not found
  // changes nothing.
  if (cad::LayerTableRecord* layer = FindLayer(db, name))
    layer->set_is_off(!on);
}

void SetWorkingLayerOn(cad::Host& host, std::string_view name, bool on) {
  if (cad::Database* db = WorkingDatabase(host))
    SetLayerOn(*db, name, on);
}

void SetLayerColorIndex(cad::Host& host, std::string_view name, int colorIndex) {
  cad::Database* db = WorkingDatabase(host);
  if (db == nullptr)
    return;
  if (cad::LayerTableRecord* layer = FindLayer(*db, name))
    layer->set_color(cad::Color::from_index(colorIndex));
}

bool SetMatchingLayersColor(cad::Host& host, std::string_view text, int colorIndex) {
  cad::Database* db = WorkingDatabase(host);
  if (db == nullptr || db->layer_table() == nullptr)
    return false;
  for (cad::ObjectId id : db->layer_table()->records()) {
    auto* layer = db->object_as<cad::LayerTableRecord>(id);
    // The search is for a substring, so "OP" matches "COPY", and an empty `text` matches every
    // layer that is not erased.
    if (layer != nullptr && !layer->is_erased() && layer->name().find(text) != std::string::npos)
      layer->set_color(cad::Color::from_index(colorIndex));
  }
  // True means that a drawing was searched, not that a layer matched.
  return true;
}

cad::ObjectId GetTextStyleId(cad::Host& host, std::string_view name) {
  cad::Database* db = WorkingDatabase(host);
  return db == nullptr ? cad::ObjectId() : GetTextStyleId(*db, name);
}

cad::ObjectId GetTextStyleId(cad::Database& db, std::string_view name) {
  if (db.symbol_table("STYLE") == nullptr)
    return {};
  // Text style names compare exactly here.
  for (cad::ObjectId id : db.symbol_table("STYLE")->records()) {
    auto* style = db.object_as<cad::SymbolTableRecord>(id);
    if (style != nullptr && !style->is_erased() && style->name() == name)
      return id;
  }
  // Reached only when no live style has exactly this name: "Std" does not stand in for "STD". A
  // refusal by add_text_style ends as a null id.
  cad::FontDescription font;
  font.typeface = kTextStyleTypeface;
  font.charset = kChineseCharset;
  font.pitch_and_family = kVariablePitchSwiss;
  platform::Result<cad::ObjectId> made = db.add_text_style(name, "", "", font);
  return made.ok() ? made.value() : cad::ObjectId();
}

bool AddLine(cad::Host& host, const cad::Point3d& start, const cad::Point3d& end) {
  cad::Document* document = host.documents().current();
  return document != nullptr && AddLine(host, *document, start, end);
}

bool AddLine(cad::Host& host, cad::Document& document, const cad::Point3d& start,
             const cad::Point3d& end) {
  cad::Database& db = document.database();
  std::vector<dxf::Tag> tags = EntityHead(db);
  // The marker opens the line's own part and has to come before the points: the start in groups
  // 10, 20, 30 and the end in 11, 21, 31.
  tags.push_back({100, "AcDbLine"});
  AppendPoint(tags, 10, start);
  AppendPoint(tags, 11, end);
  return AppendToSpaceOf(host, document, cad::new_entity("LINE", std::move(tags))).ok();
}

bool AddText(cad::Host& host, std::string_view text, const cad::Point3d& position, double rotation,
             double height, double widthFactor, cad::ObjectId style) {
  cad::Document* document = host.documents().current();
  return document != nullptr &&
         AddText(host, *document, text, position, rotation, height, widthFactor, style);
}

bool AddText(cad::Host& host, cad::Document& document, std::string_view text,
             const cad::Point3d& position, double rotation, double height, double widthFactor,
             cad::ObjectId style) {
  cad::Database& db = document.database();
  std::vector<dxf::Tag> tags = EntityHead(db);
  // The colour goes in before the AcDbText marker because group 62 belongs to the AcDbEntity part.
  tags.push_back(dxf::integer_tag(62, kColorByBlock));
  tags.push_back({100, "AcDbText"});
  AppendPoint(tags, 10, position);
  tags.push_back(dxf::real_tag(40, height));
  tags.push_back({1, std::string(text)});
  // `rotation` is in radians, while group 50 of a TEXT is in degrees: pi / 2 is written as 90.
  tags.push_back(dxf::real_tag(50, rotation * 180.0 / 3.14159265358979323846));
  tags.push_back(dxf::real_tag(41, widthFactor));
  tags.push_back({7, StyleName(db, style)});
  // A TEXT carries this marker twice in DXF. The second one opens the part for the vertical
  // alignment, which is left without tags here.
  tags.push_back({100, "AcDbText"});
  return AppendToSpaceOf(host, document, cad::new_entity("TEXT", std::move(tags))).ok();
}

bool AddMText(cad::Host& host, std::string_view text, const cad::Point3d& location, double rotation,
              double height, cad::ObjectId style) {
  cad::Document* document = host.documents().current();
  return document != nullptr && AddMText(host, *document, text, location, rotation, height, style);
}

bool AddMText(cad::Host& host, cad::Document& document, std::string_view text,
              const cad::Point3d& location, double rotation, double height, cad::ObjectId style) {
  cad::Database& db = document.database();
  std::vector<dxf::Tag> tags = EntityHead(db);
  tags.push_back(dxf::integer_tag(62, kColorByBlock));
  tags.push_back({100, "AcDbMText"});
  AppendPoint(tags, 10, location);
  tags.push_back(dxf::real_tag(40, height));
  tags.push_back({1, std::string(text)});
  tags.push_back({7, StyleName(db, style)});
  // The angle is stored as given, without the conversion to degrees that AddText makes.
  tags.push_back(dxf::real_tag(50, rotation));
  return AppendToSpaceOf(host, document, cad::new_entity("MTEXT", std::move(tags))).ok();
}

std::vector<cad::ObjectId> ReloadAndBindXrefs(
    cad::Host& host, cad::Database& db, const std::vector<cad::ObjectId>& blocks,
    std::vector<std::pair<cad::ObjectId, platform::Error>>* refused) {
  // The reload is given the drawing's own file. It is found by comparing database addresses and
  // stays empty when no open document owns `db`.
  std::filesystem::path hostFile;
  for (const auto& document : host.documents().documents()) {
    if (&document->database() == &db)
      hostFile = document->file_name();
  }
  std::vector<cad::ObjectId> bound;
  // Each block stands alone: a failure is noted and the loop goes on with the next one.
  for (cad::ObjectId block : blocks) {
    // An id that is not a block record is passed over silently and appears neither in the result
    // nor in `refused`.
    if (db.object_as<cad::BlockTableRecord>(block) == nullptr)
      continue;
    platform::Result<void> done = cad::reload_xref(db, hostFile, block);
    // Binding is tried only after a good reload, and its result replaces the reload's, so
    // `refused` receives the error of the step that failed.
    if (done.ok())
      done = cad::bind_xref(db, block, cad::BindMode::kBind);
    if (done.ok())
      bound.push_back(block);
    else if (refused != nullptr)
      refused->emplace_back(block, done.error());
  }
  return bound;
}
