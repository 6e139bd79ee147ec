/*
 * Keeps the list of open drawings, with current_ and active_ pointing into it, and carries a
 * drawing from opening through view changes and saving to closing. open reads the drawing, takes a
 * handle on its file and makes room in single mode before add gives it a write guard, a file
 * finder and windows and puts it in the list. New drawings join at add and hold no file handle
 * until their first save_as. save ends in save_as, which swaps the handle around the write and
 * then gives the document its new name. Mouse messages of a view window enter at view_message and
 * change the stored view through set_view, which tells the reactors.
 */
#include "platform/cad/host/documents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/cad/base/file_io.h"
#include "platform/cad/base/status.h"
#include "platform/cad/host/reactors.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/fs/attributes.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"
#include "platform/text/case.h"
#include "platform/win/windows.h"

namespace platform::cad {

namespace {

constexpr const char* kFrameClass = "AfxMDIChildWnd";
constexpr const char* kViewClass = "AcadDwgView";
// The size answered for a document without a view window, equal to the size make_windows gives a
// new view, so zoom and pan arithmetic works the same with no windows.
constexpr win::Rect kDefaultViewClient{0, 0, 960, 720};
// Mouse messages of the view window.
constexpr win::Uint kWmMouseMove = 0x0200;
constexpr win::Uint kWmMButtonDown = 0x0207;
constexpr win::Uint kWmMButtonUp = 0x0208;
constexpr win::Uint kWmMouseWheel = 0x020A;
// One notch of the wheel, and the view height it zooms to (forward: closer).
constexpr int kWheelDelta = 120;
constexpr double kWheelZoomFactor = 1.25;

// The cast to int16_t keeps the sign: a drag that leaves the window to the left can give 0xFFF0,
// which must read as -16 and not as 65520.
int low_word(win::LParam value) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}
// Signed for the same reason as low_word; the wheel's turn also comes through here, where 0xFF88
// is -120, one notch back.
int high_word(std::uint64_t value) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(value) >> 16) & 0xFFFF);
}

// Makes a path absolute against the current folder and folds "." and ".." by text alone, without
// touching the disk, so it also works for a file that does not exist yet. Stored names and
// looked-up names both pass through here, which is what lets find compare them as strings.
std::filesystem::path full_path(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal();
}

}  // namespace

// The lengths in runs_ add up to the length of text_, and no run is empty; take relies on both.
// Empty text is dropped here because a run of length 0 would wrap around when take counts it down.
void InputQueue::append(std::string_view text, bool echo) {
  if (text.empty())
    return;
  text_.append(text);
  // Neighbouring parts with the same echo flag share one run: "LINE " and "0,0 ", both echoed,
  // give one run of 9, and a silent "x" after them starts a second run of 1.
  if (!runs_.empty() && runs_.back().second == echo)
    runs_.back().first += text.size();
  else
    runs_.emplace_back(text.size(), echo);
}

// The queue must not be empty: front() of an empty string or deque is undefined, so callers test
// empty() first.
char InputQueue::take(bool* echo) {
  const char c = text_.front();
  text_.erase(0, 1);
  *echo = runs_.front().second;
  // A used-up run goes at once, so that runs_.front() describes the next character at the next
  // call.
  if (--runs_.front().first == 0)
    runs_.pop_front();
  return c;
}

// Only the size is taken from the window's rectangle; the answer starts at 0,0 wherever the window
// stands.
win::Rect Document::view_client() const {
  if (view_ == 0)
    return kDefaultViewClient;
  const win::Rect rect = win::get_window_rect(view_);
  return {0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

Document::Document(std::unique_ptr<Database> database, std::filesystem::path file_name,
                   bool read_only)
    : database_(std::move(database)), file_name_(std::move(file_name)), read_only_(read_only) {}

DocumentManager::DocumentManager(const ReactorList& reactors, std::uint32_t mdi_client)
    : reactors_(reactors), mdi_client_(mdi_client) {}

DocumentManager::~DocumentManager() {
  close_all();
}

// Opens the document's file_name_ and keeps the handle in in_use_. Success does not mean the
// drawing can be written: when the file cannot be had for writing, this sets read_only_ and falls
// back to a shared read handle, so callers look at read_only_ afterwards. It fails when even
// reading is refused, or when the first open fails for some other reason, such as a file that is
// gone.
Result<void> DocumentManager::take_file_lock(Document& document) {
  if (!document.read_only_) {
    // Held for writing and shared for reading only: others may copy the drawing, but no
    // other program writes, renames or deletes it while it is open here.
    Result<fs::File> file = fs::open_file(document.file_name_, fs::GENERIC_READ | fs::GENERIC_WRITE,
                                          fs::FILE_SHARE_READ, fs::Disposition::kOpenExisting);
    if (file.ok()) {
      document.in_use_ = std::move(file).value();
      return Success{};
    }
    const int code = file.error().code;
    if (code != fs::ERROR_SHARING_VIOLATION && code != fs::ERROR_ACCESS_DENIED)
      return Error{kDocumentInUse,
                   document.file_name_.string() + " is in use: " + file.error().message};
    // Another program holds it for writing, or it cannot be written: it opens read-only.
    document.read_only_ = true;
    // Tells the two causes apart for later messages: a sharing violation means another program has
    // the file, access denied means that the file itself cannot be written.
    document.held_elsewhere_ = code == fs::ERROR_SHARING_VIOLATION;
  }
  Result<fs::File> file = fs::open_file(document.file_name_, fs::GENERIC_READ, fs::kShareAll,
                                        fs::Disposition::kOpenExisting);
  if (!file.ok())
    return Error{kDocumentInUse,
                 document.file_name_.string() + " is in use: " + file.error().message};
  document.in_use_ = std::move(file).value();
  return Success{};
}

// Windows are optional: without an MDI client, or when a creation fails, the handles stay 0 and
// the document works on without them. Code that uses frame_ or view_ therefore tests for 0 first.
void DocumentManager::make_windows(Document& document) {
  if (mdi_client_ == 0)
    return;
  win::CreateParams frame;
  frame.class_name = kFrameClass;
  frame.title = document.name();
  frame.style = win::WS_CHILD | win::WS_VISIBLE | win::WS_CAPTION;
  frame.parent = mdi_client_;
  frame.rect = {0, 0, 960, 720};
  Result<win::Hwnd> made = win::create_window(frame, nullptr);
  if (!made.ok())
    return;
  document.frame_ = made.value();
  win::CreateParams view;
  view.class_name = kViewClass;
  view.title = "";
  view.style = win::WS_CHILD | win::WS_VISIBLE;
  view.parent = document.frame_;
  view.rect = {0, 0, 960, 720};
  // The handler keeps a plain pointer. It stays right when the unique_ptr moves into documents_,
  // as the Document itself does not move, and close destroys the frame before the document goes.
  Document* target = &document;
  Result<win::Hwnd> view_made = win::create_window(
      view, [this, target](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
        return view_message(*target, message, wparam, lparam);
      });
  if (view_made.ok())
    document.view_ = view_made.value();
}

win::LResult DocumentManager::view_message(Document& document, win::Uint message,
                                           win::WParam wparam, win::LParam lparam) {
  if (message == win::WM_SETFOCUS) {
    if (focus_)
      focus_(document);
    return 0;
  }
  const int x = low_word(lparam);
  const int y = high_word(static_cast<std::uint64_t>(lparam));
  const win::Rect client = document.view_client();
  if (message == kWmMouseWheel) {
    // Whole notches count, and a smaller turn is dropped rather than saved up: 240 gives 2, -120
    // gives -1, and 60 gives 0.
    const int notches = high_word(static_cast<std::uint64_t>(wparam)) / kWheelDelta;
    if (notches == 0)
      return 0;
    // The point under the cursor stays where it is.
    ViewState view = document.view_state_;
    // One notch forward gives 0.8, one back gives 1.25, so the same number of notches each way
    // restores the height.
    const double scale = std::pow(kWheelZoomFactor, -notches);
    // Drawing units per pixel come from the height alone and serve both axes. The max keeps a view
    // window of no height from dividing by zero.
    const double units_per_pixel = view.height / std::max(1, client.bottom - client.top);
    const double dx = (x - (client.right - client.left) / 2.0) * units_per_pixel;
    const double dy = ((client.bottom - client.top) / 2.0 - y) * units_per_pixel;
    // Example: a 960 by 720 client showing a height of 720 has 1 unit per pixel. With the cursor
    // at x 720, dx is 240; one notch forward moves the centre by 240 * 0.2 = 48, and the cursor's
    // offset shrinks to 192, so the point is still 240 from the old centre.
    view.center = {view.center.x + dx * (1 - scale), view.center.y + dy * (1 - scale)};
    view.height *= scale;
    set_view(document, view);
    return 0;
  }
  if (message == kWmMButtonDown) {
    document.panning_ = true;
    document.pan_x_ = x;
    document.pan_y_ = y;
    return 0;
  }
  // A button-up is handled as a last move, so motion since the previous message is not lost, and
  // then ends the drag.
  if (message == kWmMouseMove || message == kWmMButtonUp) {
    // A button-up or move without a button-down before it (posted by others) is ignored.
    if (!document.panning_)
      return 0;
    ViewState view = document.view_state_;
    const double units_per_pixel = view.height / std::max(1, client.bottom - client.top);
    // The centre moves against the mouse so that the drawing follows it. The signs differ because
    // pixels count downwards and drawing units upwards: at 1 unit per pixel, 10 right and 10 down
    // change the centre by -10 and +10.
    view.center = {view.center.x - (x - document.pan_x_) * units_per_pixel,
                   view.center.y + (y - document.pan_y_) * units_per_pixel};
    document.pan_x_ = x;
    document.pan_y_ = y;
    if (message == kWmMButtonUp)
      document.panning_ = false;
    // A click without motion leaves the view equal and so fires no view_changed.
    if (!(view == document.view_state_))
      set_view(document, view);
    return 0;
  }
  return 0;
}

// The new view is stored before the reactors run, so one that reads the document's view in
// view_changed sees the new values.
void DocumentManager::set_view(Document& document, const ViewState& view) {
  ATELION_CHECK_THREAD(ui_thread_);
  document.view_state_ = view;
  reactors_.fire([](EditorReactor& r) { r.view_changed(); });
}

// A view does not follow its frame by itself here, so whoever resizes a frame calls this
// afterwards. The view gets the frame's full outer size, placed at the frame's origin.
void DocumentManager::fit_view_window(Document& document) {
  if (document.frame_ == 0 || document.view_ == 0)
    return;
  const win::Rect frame = win::get_window_rect(document.frame_);
  win::move_window(document.view_, {0, 0, frame.right - frame.left, frame.bottom - frame.top});
}

void DocumentManager::tile_vertically() {
  ATELION_CHECK_THREAD(ui_thread_);
  std::vector<Document*> shown;
  for (const auto& document : documents_) {
    if (document->frame_ != 0 && win::is_window_visible(document->frame_) &&
        !win::is_iconic(document->frame_))
      shown.push_back(document.get());
  }
  if (shown.empty() || mdi_client_ == 0)
    return;
  const win::Rect area = win::get_window_rect(mdi_client_);
  // Integer division leaves a strip at the right: three windows over 1000 pixels are 333 wide and
  // start at 0, 333 and 666, with one pixel over. The empty test above also guards this division.
  const int width = (area.right - area.left) / static_cast<int>(shown.size());
  const int height = area.bottom - area.top;
  for (size_t i = 0; i < shown.size(); ++i) {
    Document& document = *shown[i];
    if (win::is_zoomed(document.frame_))
      win::show_window(document.frame_, win::SW_RESTORE);
    const int left = static_cast<int>(i) * width;
    win::move_window(document.frame_, {left, 0, left + width, height});
    fit_view_window(document);
  }
}

// Called once the new drawing is ready, so a drawing that cannot be read or locked does not cost
// the user the open one. Unsaved changes refuse the request instead of being lost, since close
// does not save.
Result<void> DocumentManager::make_room_for_one() {
  if (!single_ || documents_.empty())
    return Success{};
  Document* open_one = documents_.front().get();
  if (open_one->is_modified())
    return Error{kDocumentModifiedSdi, open_one->name() + " has unsaved changes"};
  close(open_one);
  return Success{};
}

Result<Document*> DocumentManager::add(std::unique_ptr<Document> document, bool activate_it) {
  // Outside a command the drawing may change only while its document is locked.
  Document* guarded = document.get();
  // A change passes when the document is locked, when no context test is set, or when that test
  // says a command is running. The test is looked up at each change, so one set after this drawing
  // was added still counts.
  guarded->database().set_write_guard([this, guarded]() -> Result<void> {
    if (guarded->is_locked_for_write() || !in_application_context_ || !in_application_context_())
      return Success{};
    return Error{kStatusLockViolation,
                 guarded->name() + " changed outside a command without a document lock"};
  });
  guarded->database().set_file_finder([this, guarded](std::string_view name) {
    return file_search_ ? file_search_(*guarded, name) : std::filesystem::path();
  });
  make_windows(*document);
  documents_.push_back(std::move(document));
  Document* added = documents_.back().get();
  // The first document becomes active even when the caller did not ask for it, so a list with
  // documents in it has a current and an active one.
  if (activate_it || active_ == nullptr)
    activate(added);
  return added;
}

Result<Document*> DocumentManager::open(const std::filesystem::path& given, bool read_only,
                                        bool activate_it) {
  ATELION_CHECK_THREAD(ui_thread_);
  const std::filesystem::path path = full_path(given);
  // This must come before the lock: a second open of the same file would meet the manager's own
  // handle, which shares reading only, and the drawing would seem to be held by another program.
  // For a drawing already open, read_only is not looked at.
  if (Document* open_one = find(path)) {
    if (activate_it)
      activate(open_one);
    return open_one;
  }
  auto database = std::make_unique<Database>();
  Result<void> read = database->read_dxf_file(path);
  if (!read.ok())
    return read.error();
  // External references show their files' content, as opening a drawing loads them.
  resolve_xrefs(*database, path);
  const bool write_protected = fs::is_read_only(path);
  auto document =
      std::make_unique<Document>(std::move(database), path, read_only || write_protected);
  Result<void> locked = take_file_lock(*document);
  if (!locked.ok())
    return locked.error();
  // What a save of this drawing that was killed before its rename left beside it; what
  // cannot go now is swept again at the next open.
  (void)fs::remove_abandoned_temp_files(path.parent_path(), fs::kAbandonedTempFileAge,
                                        path.filename().string());
  Result<void> room = make_room_for_one();
  if (!room.ok())
    return room.error();
  // The notices wait until nothing above can refuse the drawing any more, and come before add,
  // which takes the document away.
  const std::string name = document->name();
  for (const std::string& note : document->database().read_notes())
    notify(name + ": " + note);
  // A caller who asked for read-only is not told of it, unless the lock found another program
  // holding the file.
  if (document->held_elsewhere_)
    notify(name + " is in use by another program: opened read-only.");
  else if (document->read_only_ && !read_only)
    notify(name + " opened read-only.");
  return add(std::move(document), activate_it);
}

void DocumentManager::notify(const std::string& line) const {
  if (notice_)
    notice_(line);
}

Result<Document*> DocumentManager::new_document(const std::filesystem::path& given_template) {
  ATELION_CHECK_THREAD(ui_thread_);
  const std::filesystem::path template_path =
      given_template.empty() ? template_path_ : given_template;
  auto database = std::make_unique<Database>();
  Result<void> read = database->read_dxf_file(template_path);
  if (!read.ok())
    return Error{kDocumentNoTemplate,
                 "cannot read template " + template_path.string() + ": " + read.error().message};
  // From here the template is just a source of content: the new drawing gets its own name and
  // holds no lock on the template.
  return add_untitled(std::move(database));
}

Result<Document*> DocumentManager::new_document_without_template() {
  return add_untitled(Database::create_default());
}

Result<Document*> DocumentManager::add_untitled(std::unique_ptr<Database> database) {
  Result<void> room = make_room_for_one();
  if (!room.ok())
    return room.error();
  // Counted after room is made, so a refused NEW uses up no number. Numbers are not given again
  // after a close: with Drawing1 closed, the next is still Drawing2.
  ++untitled_count_;
  std::error_code ignored;
  const std::filesystem::path name = std::filesystem::current_path(ignored) /
                                     ("Drawing" + std::to_string(untitled_count_) + ".dwg");
  auto document = std::make_unique<Document>(std::move(database), name, false);
  document->untitled_ = true;
  return add(std::move(document));
}

void DocumentManager::activate(Document* document) {
  ATELION_CHECK_THREAD(ui_thread_);
  if (document == nullptr)
    return;
  active_ = document;
  current_ = document;
  if (document->frame_ != 0)
    win::bring_window_to_top(document->frame_);
}

void DocumentManager::set_current(Document* document) {
  ATELION_CHECK_THREAD(ui_thread_);
  if (document != nullptr)
    current_ = document;
}

// A pointer that is not in the list is ignored; it is compared, not followed, until it has been
// found.
void DocumentManager::close(Document* document) {
  ATELION_CHECK_THREAD(ui_thread_);
  auto it = std::find_if(documents_.begin(), documents_.end(),
                         [&](const auto& d) { return d.get() == document; });
  if (it == documents_.end())
    return;
  // Reactors are told while the document is still whole: listed, with its database and windows.
  reactors_.fire([&](EditorReactor& r) { r.document_to_be_destroyed(*document); });
  if (document->frame_ != 0 && win::is_window(document->frame_))
    // A window that is gone already needs no destroying.
    (void)win::destroy_window(document->frame_);
  // Keeps the document alive until this function returns, while the list and the two pointers are
  // already being moved off it.
  std::unique_ptr<Document> closing = std::move(*it);
  documents_.erase(it);
  Document* last = documents_.empty() ? nullptr : documents_.back().get();
  // current_ is settled first because the choice reads the old active_. With A active and C
  // current, closing C makes A current; when the closed one was both, both go to the last document
  // left.
  if (current_ == document)
    current_ = active_ == document ? last : active_;
  if (active_ == document)
    active_ = last;
  if (current_ == nullptr)
    current_ = active_;
}

void DocumentManager::close_all() {
  ATELION_CHECK_THREAD(ui_thread_);
  while (!documents_.empty())
    close(documents_.back().get());
}

Result<void> DocumentManager::save(Document* document) {
  ATELION_CHECK_THREAD(ui_thread_);
  // Asked first so that a file with the read-only attribute gives its own error and not the
  // general kDocumentReadOnly below. An untitled drawing has no file of its own to ask about.
  if (!document->untitled_) {
    if (Result<void> replaceable = check_replaceable(document->file_name_); !replaceable.ok())
      return replaceable;
  }
  if (document->held_elsewhere_)
    return Error{kDocumentReadOnly,
                 document->name() + " is in use by another program: it is open read-only here"};
  if (document->read_only_ || document->untitled_)
    return Error{kDocumentReadOnly, document->name() + " cannot be saved under its own name"};
  return save_as(document, document->file_name_);
}

Result<void> DocumentManager::save_as(Document* document, const std::filesystem::path& given) {
  ATELION_CHECK_THREAD(ui_thread_);
  const std::filesystem::path path = full_path(given);
  if (Result<void> replaceable = check_replaceable(path); !replaceable.ok())
    return replaceable;
  Document* holder = find(path);
  if (holder != nullptr && holder != document)
    return Error{kDocumentOpenElsewhere, path.string() + " is open in another window"};
  // Concerns its own file only: a read-only document may be saved under another name, and becomes
  // writable there.
  if (holder == document && document->read_only_)
    return Error{kDocumentReadOnly, document->name() + " is open read-only"};
  const std::string intended = path.string();
  // Fired after the refusals above, so those reach no reactor. A save that fails later has had
  // begin_save but gets no save_complete.
  reactors_.fire([&](EditorReactor& r) { r.begin_save(*document->database_, intended); });
  // Saving onto the drawing's own file renames over the file the lock is on, so the lock
  // goes first and is taken again; saved elsewhere, the open drawing stays locked until
  // the new file holds it.
  const bool onto_itself = holder == document;
  if (onto_itself) {
    fs::File released = std::move(document->in_use_);
    released.close();
  }
  // A file another program holds is not replaced under it: the claim, held until the new
  // file has the name, keeps others from opening the old one meanwhile.
  Result<fs::File> claim =
      fs::open_file(path, fs::DELETE, fs::kShareAll, fs::Disposition::kOpenExisting);
  Result<void> saved =
      !claim.ok() && claim.error().code == fs::ERROR_SHARING_VIOLATION
          ? Result<void>(Error{kDocumentInUse,
                               "cannot save " + path.string() + ": another program has it open"})
          : document->database_->save_as(path);
  // Closed before any relocking: the lock shares reading only, so it could not be taken on a file
  // still held open for deletion.
  if (claim.ok())
    claim.value().close();
  if (!saved.ok()) {
    // Nothing to restore: saved elsewhere, the old lock was never let go, and an untitled drawing
    // had none.
    if (!onto_itself || document->untitled_)
      return saved;
    Result<void> relocked = take_file_lock(*document);
    if (relocked.ok())
      return saved;
    // Other programs may now write the drawing: the one who saved must hear it.
    return Error{saved.error(), saved.error().message + "; the drawing is no longer locked: " +
                                    relocked.error().message};
  }
  fs::File old_lock = std::move(document->in_use_);
  old_lock.close();
  // The name and flags change before take_file_lock, which opens file_name_ and tries for writing
  // only while read_only_ is false.
  document->file_name_ = path;
  document->read_only_ = false;
  document->held_elsewhere_ = false;
  document->untitled_ = false;
  document->modified_ = false;
  Result<void> relocked = take_file_lock(*document);
  // take_file_lock counts the read-only fallback as success, but after a save the caller must hear
  // of it. The error does not undo anything: the file is written, the document keeps its new name,
  // and save_complete still fires.
  if (relocked.ok() && document->read_only_)
    relocked = Error{kDocumentInUse, document->name() +
                                         " is saved, but another program opened it meanwhile: "
                                         "it is read-only here now"};
  if (document->frame_ != 0)
    // The frame is the document's own; only a window that is gone fails.
    (void)win::set_window_text(document->frame_, document->name());
  reactors_.fire([&](EditorReactor& r) { r.save_complete(*document->database_, intended); });
  return relocked;
}

Document* DocumentManager::find(const std::filesystem::path& given) const {
  const std::string wanted = full_path(given).string();
  for (const auto& document : documents_) {
    if (text::equals_ignore_case(document->file_name_.string(), wanted))
      return document.get();
  }
  return nullptr;
}

}  // namespace platform::cad
