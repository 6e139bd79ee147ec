/*
 * Exposes the host to automation clients as small wrapper objects: the application, its documents,
 * one document and the preferences. A client's call reaches invoke(), which picks the member by
 * its dispatch id, converts the arguments and calls the typed method; the result or error is
 * wrapped back into a Value. The wrappers hold no drawing data and forward to the host. A Document
 * wrapper may outlive its drawing, so its methods go through live() before they touch the pointer.
 */
#include "platform/cad/host/automation.h"

#include <algorithm>

#include "platform/cad/host/automation_args.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/host/registration.h"
#include "platform/cad/host/zoom.h"
#include "platform/cad/plot/plot_service.h"

namespace platform::cad::automation {

// --- Application ---

std::string Application::version() const {
  return kHostVersion;
}

// Makes a new wrapper at each call, so clients must not rely on object identity; the document list
// itself stays in the host.
std::shared_ptr<Documents> Application::documents() {
  return std::make_shared<Documents>(host_);
}

Result<std::shared_ptr<Document>> Application::active_document() {
  cad::Document* active = host_.documents().active();
  if (active == nullptr)
    return failure("No document is active.");
  // The wrapper gets a plain pointer and does not own the document, which the host may close
  // later.
  return std::make_shared<Document>(host_, active);
}

std::shared_ptr<Preferences> Application::preferences() {
  return std::make_shared<Preferences>(host_);
}

Result<void> Application::zoom_extents() {
  cad::Document* active = host_.documents().active();
  if (active == nullptr)
    return failure("No document is active.");
  cad::zoom_extents(host_.documents(), *active);
  return Success{};
}

Result<Value> Application::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  switch (id) {
    case dispid::kAppVisible:
      // A put carries the new value as its first argument; other kinds of call read the property.
      // The remaining members here do not look at `kind`.
      if (kind & kPropertyPut) {
        Result<bool> visible = arg<bool>(args, 0);
        if (!visible.ok())
          return visible.error();
        set_visible(visible.value());
        return nothing();
      }
      return Value(visible());
    case dispid::kAppActiveDocument:
      return as_value(active_document());
    case dispid::kAppPreferences:
      return Value(ObjectPtr(preferences()));
    case dispid::kAppDocuments:
      return Value(ObjectPtr(documents()));
    default:
      return not_found(id);
  }
}

// --- Documents ---

std::int32_t Documents::count() const {
  return static_cast<std::int32_t>(host_.documents().count());
}

Result<std::shared_ptr<Document>> Documents::item(std::int32_t index) {
  // Indexes start at 0. A negative one is caught before the cast, which would turn -1 into a huge
  // unsigned number.
  cad::Document* document = index < 0 ? nullptr : host_.documents().at(static_cast<size_t>(index));
  if (document == nullptr)
    return failure("Invalid index " + std::to_string(index) + ".");
  return std::make_shared<Document>(host_, document);
}

Result<std::shared_ptr<Document>> Documents::open(const std::string& name, bool read_only,
                                                  const std::string& /*password*/) {
  Result<cad::Document*> opened = host_.documents().open(name, read_only);
  // Just the message of the inner error is passed on, put into the failure form that clients of
  // this interface get.
  if (!opened.ok())
    return failure(opened.error().message);
  return std::make_shared<Document>(host_, opened.value());
}

// An empty name means acad.dwt. A relative name is looked for in the Template folder of the
// installation first, then through the host's file search; an absolute path goes to new_document()
// as it is.
Result<std::shared_ptr<Document>> Documents::add(const std::string& template_name) {
  std::filesystem::path path = template_name.empty() ? "acad.dwt" : template_name;
  if (!path.is_absolute()) {
    const std::filesystem::path in_templates = host_.install_folder() / "Template" / path;
    std::error_code error;
    // With the error_code form, a folder that cannot be examined counts as "not there" and does
    // not throw.
    path = std::filesystem::is_regular_file(in_templates, error) ? in_templates
                                                                 : host_.find_file(path.string());
    if (path.empty())
      return failure("Template file " + template_name + " was not found.");
  }
  Result<cad::Document*> made = host_.documents().new_document(path);
  if (!made.ok())
    return failure(made.error().message);
  return std::make_shared<Document>(host_, made.value());
}

Result<Value> Documents::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  (void)kind;
  switch (id) {
    case dispid::kDocumentsCount:
      return Value(count());
    case dispid::kDocumentsItem: {
      ATELION_ASSIGN_OR_RETURN(std::int32_t index, arg<std::int32_t>(args, 0));
      return as_value(item(index));
    }
    case dispid::kDocumentsOpen: {
      // The three arguments are converted before anything is opened, so a wrong type in the last
      // one leaves the document list as it was. Read-only defaults to false.
      Result<std::string> name = arg<std::string>(args, 0);
      Result<bool> read_only = optional_arg<bool>(args, 1, false);
      Result<std::string> password = optional_arg<std::string>(args, 2, "");
      if (!name.ok())
        return name.error();
      if (!read_only.ok())
        return read_only.error();
      if (!password.ok())
        return password.error();
      return as_value(open(name.value(), read_only.value(), password.value()));
    }
    case dispid::kDocumentsAdd: {
      ATELION_ASSIGN_OR_RETURN(std::string name, optional_arg<std::string>(args, 0, ""));
      return as_value(add(name));
    }
    default:
      return not_found(id);
  }
}

// --- Document ---

cad::Document* Document::get() const {
  for (const auto& open : host_.documents().documents()) {
    if (open.get() == document_)
      return document_;
  }
  return nullptr;
}

// Turns a closed document into an error the client can read. Call it anew in each method, and do
// not keep the pointer between calls.
Result<cad::Document*> Document::live() const {
  cad::Document* document = get();
  if (document == nullptr)
    return failure("The document was closed.");
  return document;
}

Result<std::string> Document::full_name() const {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  // A drawing never saved has no file yet: its full name is empty.
  return document->is_untitled() ? std::string() : document->file_name().string();
}

Result<std::string> Document::name() const {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  return document->name();
}

Result<std::string> Document::path() const {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  // An untitled drawing has no folder to report, so the result is empty, matching full_name().
  return document->is_untitled() ? std::string() : document->file_name().parent_path().string();
}

Result<bool> Document::saved() const {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  // The client asks the opposite question to the one the host answers: unmodified means saved.
  return !document->is_modified();
}

Result<std::uint32_t> Document::hwnd() const {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  return document->frame_window();
}

Result<void> Document::activate() {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  host_.documents().activate(document);
  return Success{};
}

Result<void> Document::save() {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  Result<void> saved = host_.documents().save(document);
  if (!saved.ok())
    return failure(saved.error().message);
  return Success{};
}

Result<void> Document::save_as(const std::string& file_name, std::int32_t /*file_type*/) {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  Result<void> saved = host_.documents().save_as(document, file_name);
  if (!saved.ok())
    return failure(saved.error().message);
  return Success{};
}

// With save_changes, a given file name forces a save even when nothing was modified, since the
// client wants the drawing under that name. A failed save returns before the close, so the
// document stays open with its edits.
Result<void> Document::close(bool save_changes, const std::string& file_name) {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  if (save_changes && (document->is_modified() || !file_name.empty())) {
    Result<void> saved = file_name.empty() ? save() : save_as(file_name, 0);
    if (!saved.ok())
      return saved;
  }
  // The local pointer must not be used after this call.
  host_.documents().close(document);
  return Success{};
}

Result<void> Document::set_variable(const std::string& variable, const Value& value) {
  Result<cad::Document*> document = live();
  if (!document.ok())
    return document.error();
  std::string text;
  // The host takes variables as text. 5 becomes "5", 2.5 becomes "2.500000" and true becomes "1".
  // Each test matches one exact type of the variant, so a bool is not taken for an integer.
  if (const auto* number = std::get_if<std::int32_t>(&value))
    text = std::to_string(*number);
  else if (const auto* real = std::get_if<double>(&value))
    text = std::to_string(*real);
  else if (const auto* string = std::get_if<std::string>(&value))
    text = *string;
  else if (const auto* flag = std::get_if<bool>(&value))
    text = *flag ? "1" : "0";
  // Variables of a document are set with that document current.
  cad::Document* current = host_.documents().current();
  host_.documents().set_current(document.value());
  const bool set = host_.set_variable(variable, text);
  // Restored before the result is checked, so a variable that could not be set still leaves the
  // earlier document current.
  host_.documents().set_current(current);
  if (!set)
    return failure("Error setting system variable " + variable + ".");
  return Success{};
}

Result<void> Document::regen() {
  ATELION_ASSIGN_OR_RETURN(cad::Document * document, live());
  // On a paper layout there is no work to do here, and the call counts as a success.
  if (!host_.layouts().in_model_space(*document))
    return Success{};
  const ViewState& view = document->view();
  const win::Rect client = document->view_client();
  // The lower bound of 1 keeps a window without any area from dividing by zero: 800 by 400 gives
  // 2.0, 0 by 0 gives 1.0. The cast comes before the division, which would otherwise drop the
  // fraction.
  const double aspect = static_cast<double>(std::max(1, client.right - client.left)) /
                        std::max(1, client.bottom - client.top);
  Result<void> written = plot::regen_active_viewport(document->database(), view.center, view.height,
                                                     aspect, view.target);
  if (!written.ok())
    return failure(written.error().message);
  return Success{};
}

Result<Value> Document::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  (void)kind;
  switch (id) {
    case dispid::kDocFullName:
      return as_value(full_name());
    case dispid::kDocActivate:
      return as_value(activate());
    case dispid::kDocHwnd: {
      Result<std::uint32_t> window = hwnd();
      if (!window.ok())
        return window.error();
      // The interface carries signed 32-bit integers, so a handle above 0x7FFFFFFF reaches the
      // client as a negative number with the same bits.
      return Value(static_cast<std::int32_t>(window.value()));
    }
    case dispid::kDocSave:
      return as_value(save());
    case dispid::kDocRegen:
      return as_value(regen());
    case dispid::kDocPlot:
      return as_value(plot());
    case dispid::kDocActiveLayout:
      return as_value(active_layout());
    case dispid::kDocSaveAs: {
      // The name is required, while the type may be left out and is then 0. Both are checked
      // before the save starts.
      Result<std::string> name = arg<std::string>(args, 0);
      Result<std::int32_t> type = optional_arg<std::int32_t>(args, 1, 0);
      if (!name.ok())
        return name.error();
      if (!type.ok())
        return type.error();
      return as_value(save_as(name.value(), type.value()));
    }
    case dispid::kDocClose: {
      // With no arguments the document is closed without a save from here; a client that wants its
      // edits kept has to pass true.
      Result<bool> save_changes = optional_arg<bool>(args, 0, false);
      Result<std::string> name = optional_arg<std::string>(args, 1, "");
      if (!save_changes.ok())
        return save_changes.error();
      if (!name.ok())
        return name.error();
      return as_value(close(save_changes.value(), name.value()));
    }
    default:
      return not_found(id);
  }
}

// --- Preferences ---

std::string PreferencesFiles::support_path() const {
  return host_.get_env("ACAD");
}

Result<void> PreferencesFiles::set_support_path(const std::string& path) {
  // Written under the same name, ACAD, that support_path() asks the host for; the two must stay in
  // step.
  Result<void> written = write_profile_value("ACAD", path);
  if (!written.ok())
    return failure(written.error().message);
  return Success{};
}

Result<Value> PreferencesFiles::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  // The id is tested before the kind, so a put to an unknown member reports "not found" and not a
  // bad argument.
  if (id != dispid::kFilesSupportPath)
    return not_found(id);
  if (kind & kPropertyPut) {
    ATELION_ASSIGN_OR_RETURN(std::string path, arg<std::string>(args, 0));
    return as_value(set_support_path(path));
  }
  return Value(support_path());
}

// The one member leads to the files object, through which a client then reaches the support path.
// Neither the kind nor the arguments play a part.
Result<Value> Preferences::invoke(std::int32_t id, int kind, const std::vector<Value>& args) {
  (void)kind, (void)args;
  if (id != dispid::kPreferencesFiles)
    return not_found(id);
  return Value(ObjectPtr(files()));
}

}  // namespace platform::cad::automation
