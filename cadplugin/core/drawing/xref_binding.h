// Binding every reference of a drawing before it is uploaded, and deleting the copies the
// client downloaded beside it for the binding. A reference's file is the one it was really
// read from (its path resolved from the drawing that holds it, as the host resolves it),
// and only such files in the bound drawing's own folder go, never the drawing itself: a
// reference into another folder leaves both that file and a file of the same name beside
// the drawing alone. Of those only the copies the client says it downloaded for this
// binding go: a copy that was there before may hold the user's own edits.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/host_api.h"

// A reference the binding left a reference: its block name, the file it is read from, and
// why (the reload's or the bind's error; empty for one that came in with another and was
// not bound with it).
struct UnboundXref {
  std::string name;
  std::filesystem::path file;
  std::string reason;
};

struct XrefBinding {
  // The files the bound references were read from and, once no reference is left, the
  // files of the references nested in them at any depth.
  std::vector<std::filesystem::path> boundFiles;
  // Every reference still in the drawing afterwards.
  std::vector<UnboundXref> unbound;
};

// Binds every external reference of `db`, the database of the drawing `drawing` (each
// reloaded first; one whose reload fails, a missing or too new file, stays a reference).
XrefBinding BindXrefs(platform::cad::Host& host, platform::cad::Database& db,
                      const std::filesystem::path& drawing);

// Deletes those of `files` that are copies beside `drawing` and that `downloaded` names
// (the same file under any name): regular files in its folder other than the drawing
// (under any of its names). A file that cannot be deleted (read-only, in use) stays,
// without a message.
void DeleteCopiesBeside(const std::vector<std::filesystem::path>& files,
                        const std::vector<std::filesystem::path>& downloaded,
                        const std::filesystem::path& drawing);
