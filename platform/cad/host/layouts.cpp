/*
 * Tracks which layout each open document shows and moves the document from one to another. The
 * state lives in the Document; state_of fills it from the drawing's header once, and the
 * non-static queries and setters read it through there. Switches end in set_current_layout, which
 * set_tile_mode also calls, so the layout name, viewport number, paper-space block, $TILEMODE and
 * window view change together. The static functions need only a Database and map between layout
 * names, Layout objects and blocks.
 */
#include "platform/cad/host/layouts.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/base/status.h"
#include "platform/cad/db/objects.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

bool is_model_name(std::string_view name) {
  return text::equals_ignore_case(name, kModelLayoutName);
}

// Folds case so that one layout has one entry in the stored views: "Plan B" and "plan b" both give
// "PLAN B".
std::string view_key(std::string_view name) {
  return text::to_upper(name);
}

// The paper-space layouts (every layout but the one of model space), by tab order.
std::vector<const Layout*> paper_layouts(const Database& db) {
  std::vector<const Layout*> out;
  const ObjectId model = db.model_space_id();
  for (ObjectId id : db.layouts()) {
    const auto* layout = db.object_as<Layout>(id);
    // A layout is model space's by its name or by its block. The null test matters in a drawing
    // without a model space, where a layout without a block would otherwise compare equal and be
    // dropped.
    if (layout == nullptr || is_model_name(layout->layout_name()) ||
        (!model.is_null() && layout->block_table_record() == model))
      continue;
    out.push_back(layout);
  }
  // Stable, so layouts that share a tab order keep the order of db.layouts().
  std::stable_sort(out.begin(), out.end(), [](const Layout* a, const Layout* b) {
    return a->tab_order() < b->tab_order();
  });
  return out;
}

// The pointer belongs to the database. Where two names differ only in case, the lower tab order
// wins.
const Layout* paper_layout_named(const Database& db, std::string_view name) {
  for (const Layout* layout : paper_layouts(db)) {
    if (text::equals_ignore_case(layout->layout_name(), name))
      return layout;
  }
  return nullptr;
}

// The view that shows a paper-space layout's limits whole; `fallback` when it has none.
ViewState paper_view(const Database& db, std::string_view name, const ViewState& fallback,
                     const win::Rect& client) {
  const Layout* layout = paper_layout_named(db, name);
  if (layout == nullptr)
    return fallback;
  const Point3d low = layout->point(Layout::kOwnMarker, 10);
  const Point3d high = layout->point(Layout::kOwnMarker, 11);
  // Written as negations so that a NaN limit, as well as an empty or inverted one, takes the
  // fallback.
  if (!(high.x > low.x) || !(high.y > low.y))
    return fallback;
  return fit_window(ViewState{}, {low.x, low.y, 0}, {high.x, high.y, 0}, client);
}

}  // namespace

LayoutManager::LayoutManager(DocumentManager& documents) : documents_(documents) {}

// Returns the document's own state by reference, so what callers change in it lasts. A header
// without $TILEMODE counts as 1, and a paper-space block that no layout owns leaves the document
// on Model.
LayoutState& LayoutManager::state_of(Document& document) {
  LayoutState& state = document.layout_state();
  if (state.settled)
    return state;
  state.settled = true;
  state.current = kModelLayoutName;
  state.current_viewport = kModelViewportNumber;
  const Database& db = document.database();
  if (db.header_integer("$TILEMODE", 1) == 0) {
    const std::string paper = layout_of_block(db, db.paper_space_id());
    if (!paper.empty() && !is_model_name(paper)) {
      state.current = paper;
      state.current_viewport = kPaperViewportNumber;
      // Remembered here too, so that TILEMODE 1 and then 0 comes back to the layout the drawing
      // was opened on.
      state.last_paper_layout = paper;
    }
  }
  return state;
}

std::string LayoutManager::current_layout(Document& document) {
  return state_of(document).current;
}

Result<void> LayoutManager::set_current_layout(Document& document, std::string_view name) {
  LayoutState& state = state_of(document);
  const Database& db = document.database();
  // A copy of its own: set_tile_mode passes the text of state.last_paper_layout as `name`, and
  // that string is assigned to below.
  std::string target;
  if (is_model_name(name)) {
    target = kModelLayoutName;
  } else if (const Layout* layout = paper_layout_named(db, name)) {
    target = layout->layout_name();
  } else {
    return Error{kLayoutNotFound, "no layout \"" + std::string(name) + "\""};
  }
  // Leaves before anything is stored or reset, so asking for the current layout keeps its view and
  // its chosen CVPORT.
  if (target == state.current)
    return Success{};
  // Must come before state.current changes and before set_view; later, the view would be filed
  // under the wrong layout.
  state.views[view_key(state.current)] = document.view();
  const bool to_model = target == kModelLayoutName;
  state.current = target;
  state.current_viewport = to_model ? kModelViewportNumber : kPaperViewportNumber;
  if (!to_model) {
    state.last_paper_layout = target;
    // The layout's block becomes "*Paper_Space", as the CAD program renames them.
    const ObjectId block = block_of_layout(db, target);
    if (!block.is_null())
      // Refused only by a drawing without an active paper space: its blocks then stay as read.
      (void)document.database().make_active_paper_space(block);
  }
  write_tile_mode(document, to_model ? 1 : 0);
  auto kept = state.views.find(view_key(target));
  // The stored view wins. Without one, Model keeps the view the window has now, as when a drawing
  // opened on a paper-space layout first goes to Model; a paper-space layout is fitted to its
  // limits, or gets a default view when these are unusable.
  const ViewState view =
      kept != state.views.end()
          ? kept->second
          : (to_model ? document.view()
                      : paper_view(db, target, ViewState{}, document.view_client()));
  documents_.set_view(document, view);
  return Success{};
}

ObjectId LayoutManager::active_layout(Document& document) {
  return find_layout(document.database(), current_layout(document));
}

ObjectId LayoutManager::current_space(Document& document) {
  return block_of_layout(document.database(), current_layout(document));
}

// An exact comparison is enough, since state.current holds kModelLayoutName itself whenever Model
// is current.
int LayoutManager::tile_mode(Document& document) {
  return state_of(document).current == kModelLayoutName ? 1 : 0;
}

int LayoutManager::current_viewport(Document& document) {
  return state_of(document).current_viewport;
}

Result<void> LayoutManager::set_tile_mode(Document& document, int value) {
  if (value == 1)
    return set_current_layout(document, kModelLayoutName);
  if (value != 0)
    return Error{kStatusInvalidInput, "TILEMODE is 0 or 1"};
  LayoutState& state = state_of(document);
  // Any paper-space layout already satisfies TILEMODE 0, so the current one stays, whatever its
  // tab order.
  if (state.current != kModelLayoutName)
    return Success{};
  const Database& db = document.database();
  // Looked up again because the remembered name may no longer be in the drawing; then the first
  // layout by tab order is taken.
  if (!state.last_paper_layout.empty() && paper_layout_named(db, state.last_paper_layout))
    return set_current_layout(document, state.last_paper_layout);
  const std::vector<const Layout*> papers = paper_layouts(db);
  if (papers.empty())
    return Error{kLayoutNoPaperSpace, "the drawing has no paper-space layout"};
  return set_current_layout(document, papers.front()->layout_name());
}

Result<void> LayoutManager::set_current_viewport(Document& document, int value) {
  LayoutState& state = state_of(document);
  if (state.current == kModelLayoutName) {
    if (value < kModelViewportNumber)
      return Error{kLayoutBadViewport, "model space has no viewport " + std::to_string(value)};
    state.current_viewport = value;
    return Success{};
  }
  bool known = value == kPaperViewportNumber;
  const Database& db = document.database();
  if (const auto* block = db.object_as<BlockTableRecord>(current_space(document));
      block != nullptr && !known) {
    for (ObjectId id : block->live_entities()) {
      const auto* viewport = db.object_as<Viewport>(id);
      // The lower bound keeps 0 and negative numbers out even when a viewport entity carries such
      // a number; 1 was accepted above without a search.
      if (viewport != nullptr && viewport->number() == value && value > kPaperViewportNumber)
        known = true;
    }
  }
  if (!known)
    return Error{kLayoutBadViewport,
                 "layout \"" + state.current + "\" has no viewport " + std::to_string(value)};
  state.current_viewport = value;
  return Success{};
}

void LayoutManager::write_tile_mode(Document& document, int value) {
  Database& db = document.database();
  // A missing variable reads as 1, so setting 1 there adds nothing to the header.
  if (db.header_integer("$TILEMODE", 1) != value)
    db.set_header_variable("$TILEMODE", {dxf::integer_tag(70, value)});
}

std::vector<std::string> LayoutManager::layout_names(const Database& db) {
  std::vector<std::string> names{kModelLayoutName};
  for (const Layout* layout : paper_layouts(db))
    names.push_back(layout->layout_name());
  return names;
}

ObjectId LayoutManager::find_layout(const Database& db, std::string_view name) {
  const bool model = is_model_name(name);
  for (ObjectId id : db.layouts()) {
    const auto* layout = db.object_as<Layout>(id);
    if (layout == nullptr)
      continue;
    const bool is_model =
        is_model_name(layout->layout_name()) || layout->block_table_record() == db.model_space_id();
    // "Model" matches by name or by block, while other names match paper-space layouts only: a
    // layout "Sheet" on the model-space block is found as "Model", not as "Sheet".
    if (model ? is_model : (!is_model && text::equals_ignore_case(layout->layout_name(), name)))
      return id;
  }
  return {};
}

std::string LayoutManager::layout_of_block(const Database& db, ObjectId block) {
  const auto* record = db.object_as<BlockTableRecord>(block);
  if (record == nullptr)
    return {};
  if (block == db.model_space_id())
    return kModelLayoutName;
  // The record's link to its layout counts only if that layout points back at the block; otherwise
  // the layouts are searched for one that does.
  if (const auto* layout = db.object_as<Layout>(record->layout_id());
      layout != nullptr && layout->block_table_record() == block)
    return layout->layout_name();
  for (ObjectId id : db.layouts()) {
    const auto* layout = db.object_as<Layout>(id);
    if (layout != nullptr && layout->block_table_record() == block)
      return layout->layout_name();
  }
  return {};
}

ObjectId LayoutManager::block_of_layout(const Database& db, std::string_view name) {
  if (is_model_name(name))
    return db.model_space_id();
  const Layout* layout = paper_layout_named(db, name);
  return layout != nullptr ? layout->block_table_record() : ObjectId{};
}

}  // namespace platform::cad
