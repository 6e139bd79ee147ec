/*
 * Carries out one delete, copy or move request with a Runner that lives for a single call and
 * gathers the result. Run chooses the branch: Delete asks once for the whole list, while Transfer
 * finds a target for each source and TransferOne asks whenever that target exists. The disk work
 * returns a Result, and the first error goes through Fail, after which the loops stop. Items
 * finished before that stay done; nothing is rolled back.
 */
#include "platform/shell/file_operation.h"

#include <filesystem>
#include <system_error>

#include "platform/fs/file_ops.h"
#include "platform/fs/recycle.h"
#include "platform/fs/win_error.h"
#include "platform/text/format.h"
#include "platform/ui/users/message_box.h"

namespace platform::shell {
namespace {

namespace stdfs = std::filesystem;
using platform::text::format;

// IDYES, IDNO, IDCANCEL as message_box answers them.
constexpr int kYes = ui::IDYES;
// Only the replace question tells No from Cancel; for a delete, an answer other than Yes is a
// refusal.
constexpr int kNo = ui::IDNO;

std::string NameOf(const std::string& path) {
  return stdfs::path(path).filename().string();
}

class Runner {
 public:
  explicit Runner(const FileOperation& operation) : op_(operation) {}

  FileOperationResult Run() {
    if (op_.func == FO_DELETE)
      Delete();
    else if (op_.func == FO_COPY || op_.func == FO_MOVE)
      Transfer();
    else
      result_.code = fs::ERROR_INVALID_PARAMETER;
    return result_;
  }

 private:
  bool Asks() const { return (op_.flags & FOF_NOCONFIRMATION) == 0; }

  int Ask(const std::string& text, const char* caption, ui::Uint type) const {
    if (!Asks())
      return kYes;
    return ui::message_box(op_.owner, text, caption, type);
  }

  // Shows the failure (unless FOF_NOERRORUI) and ends the operation with its code.
  void Fail(const char* textFormat, const char* caption, const std::string& path,
            const Error& error) {
    if ((op_.flags & FOF_NOERRORUI) == 0)
      ui::message_box(op_.owner, format(textFormat, NameOf(path).c_str(), error.message.c_str()),
                      caption, ui::MB_OK | ui::MB_ICONERROR);
    // Code 0 means success to the caller, so an error that carries 0 is reported as
    // ERROR_GEN_FAILURE.
    result_.code = error.code != 0 ? error.code : fs::ERROR_GEN_FAILURE;
  }

  void Delete() {
    // An empty list ends with code 0 and no question, and does not count as aborted.
    if (op_.from.empty())
      return;
    const bool recycle = (op_.flags & FOF_ALLOWUNDO) != 0;
    std::string question;
    // One path is named in the question, more are counted: three paths without FOF_ALLOWUNDO give
    // kDeleteManyForeverQuestion with 3. The size is cast because the text takes it as %d.
    if (op_.from.size() == 1)
      question = format(recycle ? kDeleteOneQuestion : kDeleteOneForeverQuestion,
                        NameOf(op_.from[0]).c_str());
    else
      question = format(recycle ? kDeleteManyQuestion : kDeleteManyForeverQuestion,
                        static_cast<int>(op_.from.size()));
    const char* caption = op_.from.size() == 1 ? kDeleteOneCaption : kDeleteManyCaption;
    // Asked before the first path is touched, so a refusal leaves the whole list in place.
    if (Ask(question, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != kYes) {
      result_.aborted = true;
      return;
    }
    for (const std::string& path : op_.from) {
      Result<void> done = recycle ? RecycleItem(path) : DeleteItem(path);
      if (!done.ok()) {
        Fail(kDeleteFailure, kDeleteFailureCaption, path, done.error());
        return;
      }
    }
  }

  // Drops the path that the item was moved to, so that both ways of deleting have the same result
  // type.
  static Result<void> RecycleItem(const std::string& path) {
    Result<stdfs::path> moved = fs::move_to_recycle_folder(path);
    if (!moved.ok())
      return moved.error();
    return Success{};
  }

  static Result<void> DeleteItem(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is deleted as a link and the
    // contents of its target are left alone.
    if (!stdfs::is_directory(stdfs::symlink_status(path, ec)))
      return fs::delete_file(path);
    // The contents go first and the folder last. If the folder cannot be opened, the loop has no
    // entries and remove_folder gives the result.
    for (const auto& entry : stdfs::directory_iterator(path, ec)) {
      Result<void> inner = DeleteItem(entry.path().string());
      if (!inner.ok())
        return inner;
    }
    return fs::remove_folder(path);
  }

  void Transfer() {
    const bool move = op_.func == FO_MOVE;
    const bool multi = (op_.flags & FOF_MULTIDESTFILES) != 0;
    for (size_t i = 0; i < op_.from.size(); ++i) {
      const std::string& from = op_.from[i];
      std::string to;
      // With FOF_MULTIDESTFILES source i goes to target i; otherwise "/d/a/x.dwg" with the folder
      // "/d/b" becomes "/d/b/x.dwg". A source left without a target ends the operation with an
      // error code but no box.
      if (multi && i < op_.to.size())
        to = op_.to[i];
      else if (!multi && !op_.to.empty())
        to = (stdfs::path(op_.to[0]) / NameOf(from)).string();
      else {
        result_.code = fs::ERROR_INVALID_PARAMETER;
        return;
      }
      if (!TransferOne(from, to, move))
        return;
    }
  }

  // False when the operation ends here (a failure or a Cancel).
  bool TransferOne(const std::string& from, const std::string& to, bool move) {
    const char* failure = move ? kMoveFailure : kCopyFailure;
    const char* caption = move ? kMoveFailureCaption : kCopyFailureCaption;
    std::error_code ec;
    // With an error code passed, exists answers false on failure, so a source that cannot be
    // examined is reported as not found.
    if (!stdfs::exists(from, ec)) {
      Fail(failure, caption, from, fs::windows_error(fs::ERROR_FILE_NOT_FOUND));
      return false;
    }
    // Without this check a move onto itself would find its target existing, copy it, and then
    // delete the source, which is the same file. The comparison is on text alone: "a/./x" equals
    // "a/x".
    if (stdfs::path(from).lexically_normal() == stdfs::path(to).lexically_normal())
      return true;  // a file onto itself: nothing to do, nothing to lose
    // The shell makes the folders a target needs.
    stdfs::create_directories(stdfs::path(to).parent_path(), ec);
    // A link at the target counts as existing even if it points nowhere, so the person is asked
    // before it is replaced.
    const bool targetExists = stdfs::exists(stdfs::symlink_status(to, ec));
    if (targetExists) {
      int answer = Ask(format(kReplaceQuestion, NameOf(to).c_str()), kReplaceCaption,
                       ui::MB_YESNOCANCEL | ui::MB_ICONWARNING);
      // True lets Transfer go on with the next source; aborted stays set even if all the later
      // files are transferred.
      if (answer == kNo) {
        result_.aborted = true;
        return true;
      }
      if (answer != kYes) {
        result_.aborted = true;
        return false;
      }
    }
    Result<void> done = Place(from, to, move, targetExists);
    if (!done.ok()) {
      Fail(failure, caption, from, done.error());
      return false;
    }
    return true;
  }

  // A new target is moved or copied into place; an existing one is replaced by a whole
  // copy renamed onto it, and a moved source goes only after that.
  static Result<void> Place(const std::string& from, const std::string& to, bool move,
                            bool targetExists) {
    if (move && !targetExists)
      return fs::move_file(from, to);
    // An error here returns before delete_file, so the source stays. If the copy works but the
    // delete fails, both files exist and the failure is shown as one of the move.
    ATELION_RETURN_IF_ERROR(fs::copy_file(from, to, /*fail_if_exists=*/false));
    if (move)
      return fs::delete_file(from);
    return Success{};
  }

  const FileOperation& op_;
  FileOperationResult result_;
};

}  // namespace

// The Runner keeps only a reference to the request, which is sound because it is gone before this
// call returns.
FileOperationResult sh_file_operation(const FileOperation& operation) {
  return Runner(operation).Run();
}

}  // namespace platform::shell
