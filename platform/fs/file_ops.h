// Deleting, copying and moving files the way Windows does, through the layer's rules:
// read-only files are neither deleted nor replaced, and an open that does not share
// what the operation needs makes it fail with ERROR_SHARING_VIOLATION (32).
// Every failure carries its Windows code and system message.
// Thread: any.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace platform::fs {

// DeleteFile. ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when missing,
// ERROR_ACCESS_DENIED for a read-only file or a folder, ERROR_SHARING_VIOLATION while
// the file is open without FILE_SHARE_DELETE.
Result<void> delete_file(const std::filesystem::path& path);

// RemoveDirectory of an empty folder: ERROR_DIR_NOT_EMPTY when it holds anything,
// ERROR_DIRECTORY when `path` is a file.
Result<void> remove_folder(const std::filesystem::path& path);

// CopyFile: copies data, the read-only attribute and the last-write time. With
// `fail_if_exists` an existing target gives ERROR_FILE_EXISTS; otherwise it is replaced,
// unless it is read-only or a folder (ERROR_ACCESS_DENIED) or open anywhere
// (ERROR_SHARING_VIOLATION). The source is opened for reading, sharing read and write,
// so a source held without read sharing fails with ERROR_SHARING_VIOLATION; a folder as
// source gives ERROR_ACCESS_DENIED. The copy is written under a temporary name and
// renamed, so the target is never seen half-written.
Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       bool fail_if_exists);

// MoveFile (also the rename): moves a file or a folder, never replacing `to`
// (ERROR_ALREADY_EXISTS), also when `to` appears during the call; across file systems it
// copies and then deletes the source. A read-only file may be moved and stays
// read-only. ERROR_SHARING_VIOLATION while the file, or a file in the folder, is open
// without FILE_SHARE_DELETE; ERROR_INVALID_NAME for a name Windows refuses.
Result<void> move_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform::fs
