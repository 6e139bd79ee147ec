// The layout manager: which layout of each open drawing is current ("Model" or one of
// the paper-space layouts of its ACAD_LAYOUT dictionary), and the system variables that
// follow from it.
//
// Making a layout current (setCurrentLayout) finds it by name ignoring case; "Model" is
// always there. Model sets TILEMODE 1 and CVPORT 2 (the tiled viewport); a paper-space
// layout sets TILEMODE 0 and CVPORT 1 (paper space itself). TILEMODE is the drawing's
// own variable, so a switch that changes it writes $TILEMODE into the drawing's header
// (a drawing that is never switched keeps its header as read). Each layout keeps its own
// view: leaving a layout stores the drawing window's view under its name, entering one
// shows the view it had; a paper-space layout shown for the first time shows its paper
// limits whole.
//
// A drawing opened with $TILEMODE 0 starts on the layout of "*Paper_Space", else on
// Model. Making a paper-space layout current renames its block "*Paper_Space" (the block
// that had that name takes the other's old name), so a saved drawing's ENTITIES section
// holds the layout last current; the block that receives new entities is current_space().
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/documents.h"
#include "platform/result.h"

namespace platform::cad {

// Errors of the layout manager (domain kCad).
enum LayoutError : int {
  kLayoutNotFound = 121,      // no layout of that name
  kLayoutNoPaperSpace = 122,  // TILEMODE 0 in a drawing without a paper-space layout
  kLayoutBadViewport = 123,   // CVPORT names no viewport of the current layout
};
constexpr ErrorDomain error_domain_of(LayoutError) {
  return ErrorDomain::kCad;
}

inline constexpr const char* kModelLayoutName = "Model";
// CVPORT of model space's tiled viewport and of paper space.
inline constexpr int kModelViewportNumber = 2;
inline constexpr int kPaperViewportNumber = 1;

class LayoutManager {
 public:
  explicit LayoutManager(DocumentManager& documents);
  LayoutManager(const LayoutManager&) = delete;
  LayoutManager& operator=(const LayoutManager&) = delete;

  // --- The current layout of a document ---
  // Its name: "Model" or the paper-space layout's own name as the drawing spells it.
  std::string current_layout(Document& document);
  // setCurrentLayout: kLayoutNotFound (nothing changes) for a name that is no layout.
  [[nodiscard]] Result<void> set_current_layout(Document& document, std::string_view name);
  // findActiveLayout: the Layout object of the current layout (Model's too); a null id
  // when the drawing has no Layout object for it (a drawing without "Model" in ACAD_LAYOUT).
  ObjectId active_layout(Document& document);
  bool in_model_space(Document& document) { return tile_mode(document) == 1; }
  // The block that receives new entities: model space on Model, else the current
  // layout's block.
  ObjectId current_space(Document& document);

  // --- TILEMODE and CVPORT of a document ---
  int tile_mode(Document& document);
  int current_viewport(Document& document);
  // TILEMODE 1 makes Model current; 0 the paper-space layout last current, else the
  // first by tab order (kLayoutNoPaperSpace when there is none). Other values:
  // kStatusInvalidInput.
  [[nodiscard]] Result<void> set_tile_mode(Document& document, int value);
  // CVPORT: on Model 2 or above; in a paper-space layout 1, or the number (group 69) of a
  // viewport of the layout. Else kLayoutBadViewport.
  [[nodiscard]] Result<void> set_current_viewport(Document& document, int value);

  // --- The drawing's layouts (no document needed) ---
  // "Model" first, then the paper-space layouts by tab order.
  static std::vector<std::string> layout_names(const Database& db);
  // findLayoutNamed, ignoring case; a null id when none.
  static ObjectId find_layout(const Database& db, std::string_view name);
  // The name of the layout that owns a block (model space: "Model"); "" when the block
  // is no layout's, or no block.
  static std::string layout_of_block(const Database& db, ObjectId block);
  // The block of a layout by name, ignoring case ("Model": model space); null id when none.
  static ObjectId block_of_layout(const Database& db, std::string_view name);

 private:
  // Settles a document's state from its drawing the first time it is asked for.
  LayoutState& state_of(Document& document);
  void write_tile_mode(Document& document, int value);

  DocumentManager& documents_;
};

}  // namespace platform::cad
