// The current view and the system variables the host keeps, the drawing's and the view's.
#include "platform/cad/host/cad_host.h"

#include <limits>
#include <optional>

#include "platform/cad/base/tag.h"
#include "platform/text/case.h"

namespace platform::cad {

// With no drawing open this answers a default view, so callers need no null check of their own.
ViewState CadHost::current_view() const {
  Document* document = documents_->current();
  return document != nullptr ? document->view() : ViewState{};
}

// With no drawing open the new view is dropped without a word.
void CadHost::set_current_view(const ViewState& view) {
  if (Document* document = documents_->current())
    documents_->set_view(*document, view);
}

bool CadHost::trans(const Point3d& in, int from, int to, bool displacement, Point3d* out) const {
  return trans_point(current_view(), in, from, to, displacement, out);
}

// The 960 by 720 area stands in when no drawing is open. SCREENSIZE uses the same fallback, and
// the two must stay equal.
Point3d CadHost::pixel_to_world(int x, int y) const {
  Document* document = documents_->current();
  return cad::pixel_to_world(
      current_view(), document != nullptr ? document->view_client() : win::Rect{0, 0, 960, 720}, x,
      y);
}

// The name must already be in upper case. An empty answer means that this is no view variable;
// run_variable relies on that and treats a name with an answer here as read only.
std::string CadHost::view_variable(std::string_view name) const {
  const ViewState view = current_view();
  auto point = [](const Point3d& p) {
    return dxf::format_real(p.x) + "," + dxf::format_real(p.y) + "," + dxf::format_real(p.z);
  };
  if (name == "VIEWCTR") {
    // The view keeps its center in display coordinates, so it is converted to world coordinates
    // before it is shown.
    Point3d center;
    trans_point(view, {view.center.x, view.center.y, 0}, kCoordDisplay, kCoordWorld, false,
                &center);
    return point(center);
  }
  if (name == "VIEWSIZE")
    return dxf::format_real(view.height);
  if (name == "VIEWDIR")
    return point({view.direction.x, view.direction.y, view.direction.z});
  if (name == "TARGET")
    return point(view.target);
  if (name == "VIEWTWIST")
    return dxf::format_real(view.twist);
  if (name == "LENSLENGTH")
    return dxf::format_real(view.lens_length);
  if (name == "FRONTZ")
    return dxf::format_real(view.front_clip);
  if (name == "BACKZ")
    return dxf::format_real(view.back_clip);
  if (name == "VIEWMODE")
    return std::to_string(view.mode);
  if (name == "SCREENSIZE") {
    Document* document = documents_->current();
    const win::Rect client =
        document != nullptr ? document->view_client() : win::Rect{0, 0, 960, 720};
    return std::to_string(client.right - client.left) + "," +
           std::to_string(client.bottom - client.top);
  }
  return "";
}

// The sources are asked in a fixed order: the drawing's header, its layouts, the values in
// variables_, then the view. A name that none of them knows gives an empty string.
std::string CadHost::get_variable(std::string_view given) const {
  std::string name = text::to_upper(given);
  if (name == "TI")
    name = "TILEMODE";
  Document* document = documents_->current();
  // The defaults are the same whether there is no drawing or the drawing's header lacks the
  // variable: 4 and 1.0.
  if (name == "INSUNITS" || name == "LTSCALE") {
    if (document == nullptr)
      return name == "INSUNITS" ? "4" : "1.0";
    const Database& db = document->database();
    return name == "INSUNITS" ? std::to_string(db.header_integer("$INSUNITS", 4))
                              : dxf::format_real(db.header_real("$LTSCALE", 1.0));
  }
  // The open drawing's layouts come before variables_, so a TILEMODE or CVPORT kept there is seen
  // only while no drawing is open.
  if (std::string value; layout_variable(name, &value))
    return value;
  auto found = variables_.find(name);
  return found == variables_.end() ? view_variable(name) : found->second;
}

bool CadHost::layout_variable(const std::string& name, std::string* value) const {
  Document* document = documents_->current();
  if (document == nullptr || (name != "TILEMODE" && name != "CVPORT"))
    return false;
  *value = std::to_string(name == "TILEMODE" ? layouts_->tile_mode(*document)
                                             : layouts_->current_viewport(*document));
  return true;
}

// The result tells whether the open drawing decides this variable, and `accepted` whether it took
// the value. A refused value therefore still answers true.
bool CadHost::set_layout_variable(const std::string& name, std::int64_t value, bool* accepted) {
  Document* document = documents_->current();
  if (document == nullptr || (name != "TILEMODE" && name != "CVPORT"))
    return false;
  // The range is checked before the cast: 3000000000 is above the largest 32-bit int, 2147483647,
  // and would otherwise turn into another number.
  if (value < 0 || value > std::numeric_limits<int>::max()) {
    *accepted = false;
    return true;
  }
  const int number = static_cast<int>(value);
  Result<void> set = name == "TILEMODE" ? layouts_->set_tile_mode(*document, number)
                                        : layouts_->set_current_viewport(*document, number);
  *accepted = set.ok();
  return true;
}

// Answers false and changes nothing for an unknown name, a value that cannot be parsed or one out
// of range. INSUNITS and LTSCALE live in the drawing's header, so they cannot be set while no
// drawing is open.
bool CadHost::set_variable(std::string_view given, std::string_view value) {
  std::string name = text::to_upper(given);
  if (name == "TI")
    name = "TILEMODE";
  Document* document = documents_->current();
  if (name == "INSUNITS") {
    std::optional<std::int64_t> units = dxf::parse_integer(value);
    if (!units || *units < 0 || *units > 24 || document == nullptr)
      return false;
    document->database().set_header_variable("$INSUNITS", {dxf::integer_tag(70, *units)});
    document->set_modified(true);
    return true;
  }
  if (name == "LTSCALE") {
    std::optional<double> scale = dxf::parse_real(value);
    if (!scale || *scale <= 0 || document == nullptr)
      return false;
    document->database().set_header_variable("$LTSCALE", {dxf::real_tag(40, *scale)});
    document->set_modified(true);
    return true;
  }
  // Only names already in variables_ can be set, and none is added here. TILEMODE and CVPORT must
  // be there too, although an open drawing's layouts then take the value.
  auto found = variables_.find(name);
  if (found == variables_.end())
    return false;
  std::optional<std::int64_t> number = dxf::parse_integer(value);
  if (!number)
    return false;
  // When a drawing took or refused the value, the copy in variables_ is left as it was.
  if (bool accepted = false; set_layout_variable(name, *number, &accepted))
    return accepted;
  if (name == "SDI") {
    if (*number < 0 || *number > 3)
      return false;
    // Only 1 turns single-document mode on; 0, 2 and 3 turn it off but are stored as given.
    documents_->set_single_document(*number == 1);
  } else if ((name == "TILEMODE" && (*number < 0 || *number > 1)) ||
             (name == "BACKGROUNDPLOT" && (*number < 0 || *number > 3)) ||
             (name == "CVPORT" && *number < 1)) {
    return false;
  }
  found->second = std::to_string(*number);
  return true;
}

// False means that the name is no variable with a value. Once it is one, the answer is true even
// if the prompt is cancelled or the new value refused.
bool CadHost::run_variable(std::string_view given) {
  const std::string value = get_variable(given);
  if (value.empty())
    return false;
  std::string name = text::to_upper(given);
  if (name == "TI")
    name = "TILEMODE";
  if (!view_variable(name).empty()) {
    print(name + " = " + value + " (read only)\n");
    return true;
  }
  std::string answer;
  const int status =
      editor_->get_string(false, "Enter new value for " + name + " <" + value + ">: ", &answer);
  // A cancelled prompt or an empty answer keeps the old value silently; only a value that
  // set_variable refuses gets the message.
  if (status == kRtNorm && !answer.empty() && !set_variable(name, answer))
    print("Invalid value for " + name + ".\n");
  return true;
}

}  // namespace platform::cad
