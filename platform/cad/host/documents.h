// Documents and their manager: open drawings, the current and the active one, saving,
// closing, and the "file in use" lock that other programs see on an open drawing.
//
// A document opened for editing holds its file open through platform::fs for reading and
// writing with read sharing only, as AutoCAD does, so another program's write-open (the
// client's IsFileLocked, a second host) fails with a sharing violation while it is open.
// A drawing that another program holds so opens read-only, and the notice sink says that
// it is in use. A read-only document shares everything. Saving releases the lock for the
// rename and takes it again on the saved file; a save onto a file that another program
// has open (without sharing its deletion, as a rename needs) is refused.
//
// The current document is the one commands run in; the active one is the document window
// the user last activated (MDI activation). A queued string may make a document current
// for its run without activating it.
// Thread: the host's UI thread. Documents are owned by the manager; a Document* stays
// valid until the document is closed.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/views/views.h"
#include "platform/fs/file.h"
#include "platform/result.h"
#include "platform/thread_check.h"

namespace platform::cad {

class ReactorList;

// Errors of the document manager (besides the database's statuses of status.h).
enum DocumentError : int {
  kDocumentInUse = 101,          // the file is locked by another program
  kDocumentReadOnly = 102,       // saving a read-only document under its name
  kDocumentOpenElsewhere = 103,  // save-as onto a drawing open here
  kDocumentModifiedSdi = 104,    // single mode: the open drawing has changes
  kDocumentNoTemplate = 105,     // NEW without a readable template
  kDocumentNotFound = 106,
};
constexpr ErrorDomain error_domain_of(DocumentError) {
  return ErrorDomain::kCad;
}

// Input queued for a document by sendStringToExecute, in the order it was sent; each part
// remembers whether it is echoed on the command line.
class InputQueue {
 public:
  void append(std::string_view text, bool echo);
  bool empty() const { return text_.empty(); }
  void clear() {
    text_.clear();
    runs_.clear();
  }
  char front() const { return text_.front(); }
  // Takes the first character; *echo says whether its part is echoed.
  char take(bool* echo);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::deque<std::pair<size_t, bool>> runs_;  // lengths of the parts, with their echo flag
};

// What the layout manager (layouts.h) keeps of an open drawing.
struct LayoutState {
  bool settled = false;                    // taken from the drawing yet
  std::string current;                     // the current layout, as the drawing spells its name
  int current_viewport = 2;                // CVPORT
  std::string last_paper_layout;           // the paper-space layout last current; "" for none
  std::map<std::string, ViewState> views;  // each layout's view, by upper-cased name
};

class Document {
 public:
  Document(std::unique_ptr<Database> database, std::filesystem::path file_name, bool read_only);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The full path ("" never: a new drawing is named "Drawing<n>.dwg" in the current folder).
  const std::filesystem::path& file_name() const { return file_name_; }
  std::string name() const { return file_name_.filename().string(); }
  Database& database() const { return *database_; }
  bool read_only() const { return read_only_; }
  // A new drawing that was never saved.
  bool is_untitled() const { return untitled_; }
  bool is_modified() const { return modified_; }
  void set_modified(bool modified) { modified_ = modified; }

  // lockDocument(kWrite): nested locks count.
  void lock_for_write() { ++write_locks_; }
  void unlock() {
    if (write_locks_ > 0)
      --write_locks_;
  }
  bool is_locked_for_write() const { return write_locks_ > 0; }

  // Typed input queued for this document (sendStringToExecute).
  InputQueue& pending_input() { return pending_input_; }

  // The view of the drawing window (DocumentManager::set_view changes it).
  const ViewState& view() const { return view_state_; }
  // The size of the drawing view window's client area, in pixels.
  win::Rect view_client() const;

  std::uint32_t frame_window() const { return frame_; }
  std::uint32_t view_window() const { return view_; }

  // The layout manager's record of this drawing; only LayoutManager changes it.
  LayoutState& layout_state() { return layout_state_; }

 private:
  friend class DocumentManager;

  std::unique_ptr<Database> database_;
  std::filesystem::path file_name_;
  bool read_only_ = false;
  bool held_elsewhere_ = false;  // read-only as another program holds the file for writing
  bool untitled_ = false;
  bool modified_ = false;
  int write_locks_ = 0;
  InputQueue pending_input_;
  fs::File in_use_;
  std::uint32_t frame_ = 0;
  std::uint32_t view_ = 0;
  ViewState view_state_;
  LayoutState layout_state_;
  // A middle-button drag of the view window: where it last was.
  bool panning_ = false;
  int pan_x_ = 0;
  int pan_y_ = 0;
};

class DocumentManager {
 public:
  // `reactors` get the save and destroy events and must outlive the manager;
  // `mdi_client` is the window document frames are made in (0: no windows).
  DocumentManager(const ReactorList& reactors, std::uint32_t mdi_client);
  ~DocumentManager();
  DocumentManager(const DocumentManager&) = delete;
  DocumentManager& operator=(const DocumentManager&) = delete;

  // Opens a drawing (or activates it when it is open already) and makes it current and
  // active. Without `activate` the current and active documents stay (unless there was
  // none) and a drawing open already is just answered. Fails with the database's status
  // (kStatusNewerDrawingFormat 1, kStatusFileNotFound 76, ...) or kDocumentInUse (another
  // program shares not even reading). A file with the read-only attribute, or one another
  // program holds for writing, opens read-only, and the notice sink is told so.
  [[nodiscard]] Result<Document*> open(const std::filesystem::path& path, bool read_only = false,
                                       bool activate = true);
  // A new drawing from a template (the host's "acad.dwt" when empty).
  [[nodiscard]] Result<Document*> new_document(const std::filesystem::path& template_path = {});
  // A new drawing from the built-in empty drawing, with no template ("." at NEW's prompt).
  [[nodiscard]] Result<Document*> new_document_without_template();
  // Makes the document current and active (its frame comes to the front).
  void activate(Document* document);
  // Makes it current only (a queued string's run).
  void set_current(Document* document);
  Document* current() const { return current_; }
  Document* active() const { return active_; }

  // Closes without saving: document_to_be_destroyed, then it is gone. The current and
  // active documents move to the last document left.
  void close(Document* document);
  void close_all();

  // Saves under its own name (".bak" keeps the old file). kDocumentReadOnly for a
  // read-only or untitled document; ERROR_ACCESS_DENIED (platform/fs) when the file carries
  // the read-only attribute, kDocumentInUse when another program has it open, for save_as
  // too.
  [[nodiscard]] Result<void> save(Document* document);
  // Saves under a new name, which the document takes.
  [[nodiscard]] Result<void> save_as(Document* document, const std::filesystem::path& path);

  // The open document of a full path, compared without regard to case; null when none.
  Document* find(const std::filesystem::path& path) const;
  const std::vector<std::unique_ptr<Document>>& documents() const { return documents_; }
  size_t count() const { return documents_.size(); }
  Document* at(size_t index) const {
    return index < documents_.size() ? documents_[index].get() : nullptr;
  }

  // Answers whether code runs in application context (the host handling a message outside
  // every command): there a change to a document's drawing is refused with
  // kStatusLockViolation (eLockViolation) unless the document is locked for write. Without
  // one nothing is refused.
  void set_application_context_test(std::function<bool()> test) {
    in_application_context_ = std::move(test);
  }

  // Single-document mode (SDI 1): opening a drawing closes the open one first.
  void set_single_document(bool single) { single_ = single; }
  bool single_document() const { return single_; }

  void set_template_path(std::filesystem::path path) { template_path_ = std::move(path); }
  // Where lines for the user go (the command line): a drawing opened read-only, what
  // reading it repaired. Without a sink they are dropped.
  void set_notice_sink(std::function<void(const std::string&)> sink) { notice_ = std::move(sink); }
  // Told when a document's view gets the keyboard focus (WM_SETFOCUS).
  void set_focus_sink(std::function<void(const Document&)> sink) { focus_ = std::move(sink); }
  // How the drawing of a document finds the files it names (Database::find_file); set on
  // every document's drawing as it is added. Without one the drawings find only absolute
  // paths.
  void set_file_search(
      std::function<std::filesystem::path(const Document&, std::string_view)> search) {
    file_search_ = std::move(search);
  }

  // Sets the view of a document's drawing window (acedSetCurrentView, ZOOM, the mouse
  // wheel and middle-button panning of the view window) and tells the reactors.
  void set_view(Document& document, const ViewState& view);
  // Lays the shown, not minimised document windows side by side over the MDI client
  // (WM_COMMAND 57652 of the main frame); a maximised one is restored first.
  void tile_vertically();

 private:
  Result<Document*> add(std::unique_ptr<Document> document, bool activate = true);
  Result<Document*> add_untitled(std::unique_ptr<Database> database);
  void notify(const std::string& line) const;
  Result<void> take_file_lock(Document& document);
  Result<void> make_room_for_one();
  void make_windows(Document& document);
  win::LResult view_message(Document& document, win::Uint message, win::WParam wparam,
                            win::LParam lparam);
  void fit_view_window(Document& document);

  ThreadChecker ui_thread_;  // the host's UI thread, which made the manager
  const ReactorList& reactors_;
  std::uint32_t mdi_client_;
  std::vector<std::unique_ptr<Document>> documents_;
  Document* current_ = nullptr;
  Document* active_ = nullptr;
  bool single_ = false;
  int untitled_count_ = 0;
  std::filesystem::path template_path_;
  std::function<void(const std::string&)> notice_;
  std::function<void(const Document&)> focus_;
  std::function<bool()> in_application_context_;
  std::function<std::filesystem::path(const Document&, std::string_view)> file_search_;
};

}  // namespace platform::cad
