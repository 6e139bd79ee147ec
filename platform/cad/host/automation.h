// The host's automation interface: the application, its documents and preferences as
// plug-ins reach them, by typed calls or by dispatch id (invoke), with the ids of the
// interface the plug-ins are written against.
//
// A failing call answers an automation error: Error{kDispException, description}. A
// document object outlives its document: once the document is closed, every call on it
// fails with such an error. Objects hold the host by reference; it must outlive them.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/cad/host/automation_values.h"
#include "platform/cad/host/menus.h"
#include "platform/result.h"

namespace platform::cad {

class Document;
class Host;

namespace automation {

// Dispatch ids.
namespace dispid {
inline constexpr std::int32_t kAppVisible = 1;
inline constexpr std::int32_t kAppActiveDocument = 5;
inline constexpr std::int32_t kAppPreferences = 14;
inline constexpr std::int32_t kAppDocuments = 32;
inline constexpr std::int32_t kDocumentsItem = 0;
inline constexpr std::int32_t kDocumentsCount = 0x60020002;
inline constexpr std::int32_t kDocumentsAdd = 0x60020004;
inline constexpr std::int32_t kDocumentsOpen = 0x60020005;
inline constexpr std::int32_t kDocPlot = 23;
inline constexpr std::int32_t kDocFullName = 34;
inline constexpr std::int32_t kDocSave = 47;
inline constexpr std::int32_t kDocSaveAs = 48;
inline constexpr std::int32_t kDocRegen = 54;
inline constexpr std::int32_t kDocActivate = 57;
inline constexpr std::int32_t kDocClose = 58;
inline constexpr std::int32_t kDocActiveLayout = 62;
// The document window's handle: an id of this host's own.
inline constexpr std::int32_t kDocHwnd = 0x60020040;
inline constexpr std::int32_t kPreferencesFiles = 0x60020001;
inline constexpr std::int32_t kFilesSupportPath = 0;
// Layout (plot configuration) members.
inline constexpr std::int32_t kLayoutConfigName = 3;
inline constexpr std::int32_t kLayoutCanonicalMediaName = 6;
inline constexpr std::int32_t kLayoutPaperUnits = 7;
inline constexpr std::int32_t kLayoutPlotRotation = 10;
inline constexpr std::int32_t kLayoutCenterPlot = 11;
inline constexpr std::int32_t kLayoutPlotHidden = 12;
inline constexpr std::int32_t kLayoutPlotType = 13;
inline constexpr std::int32_t kLayoutUseStandardScale = 15;
inline constexpr std::int32_t kLayoutStandardScale = 16;
inline constexpr std::int32_t kLayoutGetCustomScale = 17;
inline constexpr std::int32_t kLayoutSetCustomScale = 18;
inline constexpr std::int32_t kLayoutScaleLineweights = 20;
inline constexpr std::int32_t kLayoutPlotWithLineweights = 21;
inline constexpr std::int32_t kLayoutStyleSheet = 25;
inline constexpr std::int32_t kLayoutGetPaperSize = 28;
inline constexpr std::int32_t kLayoutPlotOrigin = 30;
inline constexpr std::int32_t kLayoutSetWindowToPlot = 32;
inline constexpr std::int32_t kLayoutPlotWithPlotStyles = 33;
// Plot members.
inline constexpr std::int32_t kPlotDisplayPlotPreview = 0x60020007;
inline constexpr std::int32_t kPlotPlotToFile = 0x60020008;
inline constexpr std::int32_t kPlotPlotToDevice = 0x60020009;
}  // namespace dispid

class Document;
class Documents;
class Preferences;

class Application final : public Object, public std::enable_shared_from_this<Application> {
 public:
  explicit Application(Host& host) : host_(host) {}
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }
  // "19.1s (LMS Tech)".
  std::string version() const;
  std::shared_ptr<Documents> documents();
  // An error when no document is open.
  [[nodiscard]] Result<std::shared_ptr<Document>> active_document();
  std::shared_ptr<Preferences> preferences();
  // ZoomExtents of the active document's view; an error without a document.
  [[nodiscard]] Result<void> zoom_extents();
  // MenuGroups and MenuBar; they live as long as the application object.
  MenuGroups& menu_groups() { return menu_groups_; }
  MenuBar& menu_bar() { return menu_groups_.menu_bar(); }
  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  Host& host_;
  bool visible_ = true;
  MenuGroups menu_groups_;
};

class Documents final : public Object {
 public:
  explicit Documents(Host& host) : host_(host) {}
  std::int32_t count() const;
  // By zero-based index.
  [[nodiscard]] Result<std::shared_ptr<Document>> item(std::int32_t index);
  // Opens (or finds) a drawing and activates it.
  [[nodiscard]] Result<std::shared_ptr<Document>> open(const std::string& name, bool read_only,
                                                       const std::string& password);
  // A new drawing from a template: a bare name is looked for in the installation's
  // "Template" folder, then along the support path; empty: "acad.dwt".
  [[nodiscard]] Result<std::shared_ptr<Document>> add(const std::string& template_name);
  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  Host& host_;
};

// Made with std::make_shared, as every automation object is: its plot object and active
// layout keep it.
class Document final : public Object, public std::enable_shared_from_this<Document> {
 public:
  Document(Host& host, cad::Document* document) : host_(host), document_(document) {}
  [[nodiscard]] Result<std::string> full_name() const;
  [[nodiscard]] Result<std::string> name() const;
  // The folder, without a trailing separator.
  [[nodiscard]] Result<std::string> path() const;
  [[nodiscard]] Result<bool> saved() const;
  [[nodiscard]] Result<void> activate();
  // HWND: the document's window (the MDI child frame that holds its drawing view).
  [[nodiscard]] Result<std::uint32_t> hwnd() const;
  [[nodiscard]] Result<void> save();
  // Every file type is written in the host's drawing format.
  [[nodiscard]] Result<void> save_as(const std::string& file_name, std::int32_t file_type);
  // Saves first when `save_changes` (under `file_name` when one is given), then closes.
  [[nodiscard]] Result<void> close(bool save_changes, const std::string& file_name);
  [[nodiscard]] Result<void> set_variable(const std::string& name, const Value& value);
  // Regen: the drawing window's view becomes the drawing's active viewport ("*Active"),
  // which a plot of type display shows; in a paper-space layout nothing is written.
  [[nodiscard]] Result<void> regen();
  // The plot object and the active layout (plotting/plot_automation.h).
  [[nodiscard]] Result<ObjectPtr> plot();
  [[nodiscard]] Result<ObjectPtr> active_layout();
  // The document, or null once it was closed.
  cad::Document* get() const;
  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  Result<cad::Document*> live() const;
  Host& host_;
  cad::Document* document_;
};

class PreferencesFiles final : public Object {
 public:
  explicit PreferencesFiles(Host& host) : host_(host) {}
  // The support path of the current profile ("ACAD").
  std::string support_path() const;
  [[nodiscard]] Result<void> set_support_path(const std::string& path);
  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  Host& host_;
};

class Preferences final : public Object {
 public:
  explicit Preferences(Host& host) : host_(host) {}
  std::shared_ptr<PreferencesFiles> files() { return std::make_shared<PreferencesFiles>(host_); }
  Result<Value> invoke(std::int32_t id, int kind, const std::vector<Value>& args) override;

 private:
  Host& host_;
};

}  // namespace automation
}  // namespace platform::cad
