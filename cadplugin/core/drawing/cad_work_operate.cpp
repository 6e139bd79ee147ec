/*
 * Opens, activates, saves and closes drawings by path, and carries the CCADWorkOperate methods,
 * many of which only forward to free functions. A path is first looked up among the open documents
 * of the application, which is made visible on the way. The openings also hold the module's
 * opening flag for their whole run, so a second one started meanwhile gives up at once. Results
 * are mostly 1 or 0, and an automation error during the lookup reads the same as a drawing that is
 * not open.
 */
#include "cadplugin/core/drawing/cad_work_operate.h"

#include <algorithm>
#include <cstring>

#include "cadplugin/core/base/command_text.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/drawing_versions.h"
#include "cadplugin/core/drawing/view_text.h"
#include "platform/cad/dxf/default_drawing.h"
#include "platform/cad/host/editor.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/ui/windows/wait_cursor.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;
using DocumentPtr = std::shared_ptr<automation::Document>;

namespace {

constexpr const char* kTooNewToOpen = "当前图纸版本较高，无法打开！";
constexpr const char* kTooNewToOpenFile = "当前图纸版本较高，无法打开文件！";
constexpr const char* kNewDrawingTemplate = "acad.dwt";
// SaveAs's file type of the 2004 drawing format (acR18_dwg).
constexpr std::int32_t kSaveAs2004Format = 24;

// Sets the module's opening flag for one opening, and clears it on every way out.
class OpeningScope {
 public:
  // When the flag is already set, owns_ stays false. The destructor of this inner scope then
  // leaves the flag alone, and it stays set until the outer opening ends.
  explicit OpeningScope(CAcorelModule& module) : module_(module) {
    if (module_.opening)
      return;
    module_.opening = true;
    owns_ = true;
  }
  ~OpeningScope() {
    if (owns_)
      module_.opening = false;
  }
  // A copy would carry owns_ along and clear the flag while the first scope still runs.
  OpeningScope(const OpeningScope&) = delete;
  OpeningScope& operator=(const OpeningScope&) = delete;
  // False when another opening runs.
  bool entered() const { return owns_; }

 private:
  CAcorelModule& module_;
  bool owns_ = false;
};

std::shared_ptr<automation::Application> VisibleApplication(CAcorelModule& module) {
  std::shared_ptr<automation::Application> app = module.host.application();
  if (app)
    app->set_visible(true);
  return app;
}

// The open document whose full name is `path` without regard to case; null when none
// is, or on an automation error (*failed is then set).
DocumentPtr FindOpenDwg(automation::Application& app, const std::string& path, bool* failed) {
  *failed = false;
  std::shared_ptr<automation::Documents> documents = app.documents();
  const std::int32_t count = documents->count();
  for (std::int32_t i = 0; i < count; ++i) {
    platform::Result<DocumentPtr> document = documents->item(i);
    // An error ends the search instead of skipping the document, since the skipped one might be
    // the drawing asked for, and an opening would then load it a second time.
    if (!document.ok()) {
      *failed = true;
      return nullptr;
    }
    platform::Result<std::string> name = document.value()->full_name();
    if (!name.ok()) {
      *failed = true;
      return nullptr;
    }
    // Whole strings are compared, so `path` has to be the full name: "d:\a.DWG" finds "D:\A.dwg",
    // but a bare "a.dwg" does not.
    if (platform::text::equals_ignore_case(name.value(), path))
      return document.value();
  }
  return nullptr;
}

// True means that the user has already seen `message`, so callers just return their failure value.
bool VersionRefused(CAcorelModule& module, const std::string& path, const char* message) {
  if (IsDwgVersionOpenable(path, GetAcadReleaseYear(module.host)))
    return false;
  ShowAppMsgBox(message);
  return true;
}

// Null stands for a failed open as well as a failed activation. After the latter the drawing has
// been opened and is not closed again here.
DocumentPtr OpenAndMaybeActivate(automation::Application& app, const std::string& path,
                                 bool activate) {
  platform::Result<DocumentPtr> opened = app.documents()->open(path, false, "");
  if (!opened.ok())
    return nullptr;
  if (activate && !opened.value()->activate().ok())
    return nullptr;
  return opened.value();
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: an empty one matches at every position and the loop
// would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

namespace {

// The open document of `path` in the visible application (null when it is not open or on
// an automation error); *app gets the application.
DocumentPtr FindOpenDocument(CAcorelModule& module, const std::string& path,
                             std::shared_ptr<automation::Application>* app = nullptr) {
  std::shared_ptr<automation::Application> application = VisibleApplication(module);
  if (app != nullptr)
    *app = application;
  bool failed = false;
  return application ? FindOpenDwg(*application, path, &failed) : nullptr;
}

// What every opening looks at first, with the opening flag held by the caller: whether
// it may go on (there is an application and no automation error), and the drawing when
// it is open already.
bool FindForOpening(CAcorelModule& module, const std::string& path,
                    std::shared_ptr<automation::Application>* app, DocumentPtr* open) {
  *app = VisibleApplication(module);
  if (!*app)
    return false;
  bool failed = false;
  *open = FindOpenDwg(**app, path, &failed);
  return !failed;
}

}  // namespace

// Activates the drawing when it is open already, and opens it otherwise. `activate` counts only
// for a new opening in single-document mode; a drawing found open is activated even when it is 0.
int OpenOrActivateDwgFile(CAcorelModule& module, const std::string& path, int activate) {
  platform::ui::WaitCursor wait;
  OpeningScope scope(module);
  std::shared_ptr<automation::Application> app;
  DocumentPtr open;
  // The order matters: the flag is checked first, so an opening refused by it does not touch the
  // application, and `app` is set once this line is passed.
  if (!scope.entered() || !FindForOpening(module, path, &app, &open))
    return 0;
  if (open)
    return open->activate().ok() ? 1 : 0;
  // Comes after the lookup because a drawing that is already open needs only activating, without a
  // version check or its message box.
  if (VersionRefused(module, path, kTooNewToOpen))
    return 0;
  if (IsSdiMode(module.host))
    return OpenAndMaybeActivate(*app, path, activate != 0) ? 1 : 0;
  // The document manager's open in the application context: the drawing opens as the
  // new active document.
  platform::Result<cad::Document*> opened = module.host.documents().open(path);
  if (!opened.ok()) {
    module.host.print(opened.error().message + "\n");
    return 0;
  }
  return 1;
}

// Follows the same steps as OpenOrActivateDwgFile, but opens through automation in both document
// modes and activates what it opened in each case.
int OpenDwgWithVersionCheck(CAcorelModule& module, const std::string& path) {
  platform::ui::WaitCursor wait;
  OpeningScope scope(module);
  std::shared_ptr<automation::Application> app;
  DocumentPtr open;
  if (!scope.entered() || !FindForOpening(module, path, &app, &open))
    return 0;
  if (open)
    return open->activate().ok() ? 1 : 0;
  if (VersionRefused(module, path, kTooNewToOpenFile))
    return 0;
  return OpenAndMaybeActivate(*app, path, true) ? 1 : 0;
}

// Gives the caller the document itself and makes no version check, so a file that is too new shows
// no message box here. With `activate` at 0 a newly opened drawing is returned without being
// activated.
DocumentPtr OpenDwgDocument(CAcorelModule& module, const std::string& path, int activate) {
  platform::ui::WaitCursor wait;
  OpeningScope scope(module);
  std::shared_ptr<automation::Application> app;
  DocumentPtr open;
  if (!scope.entered() || !FindForOpening(module, path, &app, &open))
    return nullptr;
  if (open)
    return open->activate().ok() ? open : nullptr;
  return OpenAndMaybeActivate(*app, path, activate != 0);
}

int ActivateOrOpenDwg(CAcorelModule& module, const std::string& path, int activate) {
  return OpenDwgDocument(module, path, activate) ? 1 : 0;
}

// Only a lookup, so it does not take the opening flag and can answer while an opening runs. It
// still makes the application visible.
int IsDwgDocumentOpen(CAcorelModule& module, const std::string& path) {
  platform::ui::WaitCursor wait;
  return FindOpenDocument(module, path) ? 1 : 0;
}

// Callers cannot read success from a 0: it is returned when the drawing is not open, when closing
// fails, and in single-document mode whatever happened.
int CloseDwgDocument(CAcorelModule& module, const std::string& path) {
  platform::ui::WaitCursor wait;
  std::shared_ptr<automation::Application> app;
  DocumentPtr open = FindOpenDocument(module, path, &app);
  if (!open)
    return 0;
  // `app` cannot be null here, because `open` was found through it.
  if (IsSdiMode(module.host)) {
    // The new drawing takes the place of the only one. The answer is 0 either way, and a
    // drawing that cannot be made leaves the old one open, as the person sees.
    (void)app->documents()->add(kNewDrawingTemplate);
    return 0;
  }
  // The false declines saving, so edits made since the last save are dropped. A caller that wants
  // them kept calls SaveOpenDwg first.
  return open->close(false, path).ok() ? 1 : 0;
}

int SaveOpenDwg(CAcorelModule& module, const std::string& path) {
  platform::ui::WaitCursor wait;
  DocumentPtr open = FindOpenDocument(module, path);
  return open && open->save().ok() ? 1 : 0;
}

// Saves under the drawing's own path, so the file on disk is replaced by its 2004-format version
// rather than copied beside it.
int SaveOpenDwgAs2004(CAcorelModule& module, const std::string& path) {
  platform::ui::WaitCursor wait;
  DocumentPtr open = FindOpenDocument(module, path);
  return open && open->save_as(path, kSaveAs2004Format).ok() ? 1 : 0;
}

// Unlike CloseDwgDocument it has no branch for single-document mode: it asks for the close there
// too and reports how that went.
int CloseOpenDwg(CAcorelModule& module, const std::string& path) {
  platform::ui::WaitCursor wait;
  DocumentPtr open = FindOpenDocument(module, path);
  return open && open->close(false, path).ok() ? 1 : 0;
}

void AppendAcadFilesPreference(CAcorelModule& module, std::string_view text) {
  std::shared_ptr<automation::Application> app = VisibleApplication(module);
  if (!app)
    return;
  // The text is joined on exactly as given, so the caller supplies the separator: "C:\a" and
  // ";C:\b" make "C:\a;C:\b". Nothing looks for duplicates, and a repeated call adds the same text
  // again.
  std::shared_ptr<automation::PreferencesFiles> files = app->preferences()->files();
  // Nobody waits for an answer: a path the host refuses leaves the support path as it was.
  (void)files->set_support_path(files->support_path() + std::string(text));
}

// Orders names by their Chinese numerals, which would not sort by value as plain characters. "第二层"
// becomes "第02层" and "第十层" becomes "第10层", so the first sorts ahead and the result is -1. The
// two-digit form is what keeps 九 (09) ahead of 十 (10).
int CompareCnNumberedNames(std::string_view first, std::string_view second) {
  static constexpr std::pair<std::string_view, std::string_view> kNumerals[] = {
      {"一", "01"}, {"二", "02"}, {"三", "03"}, {"四", "04"}, {"五", "05"},
      {"六", "06"}, {"七", "07"}, {"八", "08"}, {"九", "09"}, {"十", "10"},
  };
  std::string a(first);
  std::string b(second);
  for (const auto& [numeral, digits] : kNumerals) {
    a = ReplaceAll(std::move(a), numeral, digits);
    b = ReplaceAll(std::move(b), numeral, digits);
  }
  // The comparison runs over the ANSI bytes, so the order of the remaining characters follows the
  // code page and not UTF-8. Both converted strings are temporaries that live until the end of
  // this statement, which keeps the c_str pointers valid for strcmp.
  const int order = std::strcmp(platform::text::utf8_to_ansi(a).text.c_str(),
                                platform::text::utf8_to_ansi(b).text.c_str());
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Puts each character on a line of its own, in place: "AB" becomes "A", a line break, "B". Going
// through UTF-32 keeps multi-byte characters whole. No break is added at either end, and empty
// text stays empty.
void MakeVerticalText(std::string& text) {
  const std::u32string characters = platform::text::utf8_to_utf32(text);
  std::u32string out;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (i > 0)
      out += U"\r\n";
    out += characters[i];
  }
  text = platform::text::utf32_to_utf8(out);
}

void CCADWorkOperate::OpenDwgFile(const std::string& path, int fileId, int prjId, int dirId,
                                  const std::string& arg, const std::string& viewText) {
  (void)arg;  // not used by the opening
  // Registration waits for a successful opening, so openedFiles gets no entry for a drawing that
  // was refused or failed to open.
  if (OpenOrActivateDwgFile(module_, path, 1) == 0)
    return;
  module_.openedFiles.RegisterOpenedFile(path, fileId, prjId, dirId);
  if (viewText.empty())
    return;
  // View text that does not parse is passed over without a message; the drawing stays open and
  // registered.
  if (std::optional<CViewText> view = ParseViewText(viewText))
    ShowViewText(module_.host, *view);
}

// Builds the file in a side database from the default drawing's DXF text, so the active drawing is
// not changed. An open document is still required, and without one the method returns without a
// message.
void CCADWorkOperate::CreateDwgFile(const std::string& path) {
  if (AcadHasOpenDocument(module_.host) == 0)
    return;
  cad::Database db;
  // Saving is tried only after the text was read, so a failed read does not write a file.
  if (!db.read_dxf_text(cad::default_drawing_dxf()).ok() || !db.save_as(path).ok())
    module_.host.print("\n文件创建失败！");
}

// Both paths are checked before anything is sent, so the command line does not receive half a
// command.
void CCADWorkOperate::CompareDwg(const std::string& first, const std::string& second) {
  for (const std::string* path : {&first, &second}) {
    // Typed into the command line, a control character would be a key of its own.
    if (HasControlCharacter(*path)) {
      module_.host.print(ControlCharacterRefusal("比较", *path));
      return;
    }
    // The compare command takes each path as one blank-ended input.
    if (path->find(' ') != std::string::npos)
      return;
  }
  // For a.dwg and b.dwg this sends "TLDIFFBTT a.dwg b.dwg", and the line feed enters the last
  // input. The host runs the text later, so a return from here does not mean that the comparison
  // is done.
  module_.host.send_string_to_execute(nullptr, "TLDIFFBTT " + first + " " + second + "\n", true,
                                      false, true);
}

int CCADWorkOperate::ResetXrefInfoFlags(cad::Database& db,
                                        std::map<std::int32_t, std::int32_t>& flagged) {
  // The leading :: picks the free function. Without it the name would find this method, which
  // would call itself without end; the other forwarding methods of the same name rely on it too.
  return ::ResetXrefInfoFlags(db, flagged);
}

int CCADWorkOperate::ReadXrefInfo(cad::Database& db, CXrefInfo& out) {
  return ::ReadXrefInfo(db, out);
}

bool CCADWorkOperate::ReadDwgXrefInfo(const std::string& path, CXrefInfo& out) {
  return ::ReadDwgXrefInfo(module_.host, path, out);
}

int CCADWorkOperate::MarkXrefInfo(cad::Database& db, const std::string& name, int fileId,
                                  int version) {
  (void)name;  // entries are found by id and version
  return ::MarkXrefInfo(db, fileId, version);
}

int CCADWorkOperate::SyncXrefInfo(cad::Database& db, CXrefInfo& out) {
  return ::SyncXrefInfo(db, out);
}

int CCADWorkOperate::AddXrefInfo(cad::Database& db, const std::string& name, int fileId,
                                 int version) {
  return ::AddXrefInfo(db, name, fileId, version);
}

int CCADWorkOperate::MergeXrefInfo(cad::Database& db, const CXrefInfo& nested,
                                   const std::string& name, int fileId, int version) {
  return ::MergeXrefInfo(db, nested, name, fileId, version);
}

int CCADWorkOperate::CloseDwg(const std::string& path) {
  return CloseDwgDocument(module_, path);
}

int CCADWorkOperate::IsDwgOpen(const std::string& path) {
  return IsDwgDocumentOpen(module_, path);
}

void CCADWorkOperate::PrintMessage(std::string_view text) {
  module_.host.print(std::string(text) + "\n");
}

void CCADWorkOperate::AppendFilesPreference(std::string_view text) {
  AppendAcadFilesPreference(module_, text);
}

int CCADWorkOperate::SaveDwgAs2004(const std::string& path) {
  return SaveOpenDwgAs2004(module_, path);
}

void CCADWorkOperate::LoadIdNameMap(const std::string& path,
                                    std::map<std::int32_t, std::string>& map) {
  (void)map;  // left as it was
  if (path.empty())
    return;
  cad::Database side;
  (void)side.read_dxf_file(path, cad::ShareMode::kDenyWrite);  // read only to be let go
}

// Writes the four outputs only after both picks succeed; on a cancel they keep the caller's
// values. The prompts ask for upper left and lower right, but any two opposite corners work: (10,
// 50) and (30, 20) give the minimum (10, 20) and the maximum (30, 50).
int CCADWorkOperate::PickWindow(double* minX, double* minY, double* maxX, double* maxY) {
  cad::Editor& editor = module_.host.editor();
  cad::Point3d first;
  if (editor.get_point(nullptr, "\n请输入范围左上角位置:", &first) != cad::kRtNorm)
    return 0;
  cad::Point3d second;
  if (editor.get_corner(first, "\n请输入范围右下角位置:", &second) != cad::kRtNorm)
    return 0;
  module_.host.print("\n开始进行查询...\n");
  *minX = std::min(first.x, second.x);
  *minY = std::min(first.y, second.y);
  *maxX = std::max(first.x, second.x);
  *maxY = std::max(first.y, second.y);
  return 1;
}

int CCADWorkOperate::OpenDwgFileWithIds(const std::string& path, int fileId, int prjId, int dirId,
                                        const std::string& text1, const std::string& text2) {
  (void)fileId, (void)prjId, (void)dirId, (void)text1, (void)text2;  // not registered
  // Goes through the automation opening, whereas OpenDwgFile uses OpenOrActivateDwgFile and then
  // records the ids.
  return OpenDwgWithVersionCheck(module_, path);
}
