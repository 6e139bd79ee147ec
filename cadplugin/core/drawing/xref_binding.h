// Binding every reference of a drawing before it is uploaded, and deleting the copies the
// client downloaded beside it for the binding. A reference's file is the one it was really
// read from (its path resolved from the drawing that holds it, as the host resolves it),
// and only such files in the bound drawing's own folder go, never the drawing itself: a
// reference into another folder leaves both that file and a file of the same name beside
// the drawing alone.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/host_api.h"

// Binds every external reference of `db`, the database of the drawing `drawing` (each
// reloaded first; one whose reload fails stays a reference). Gives the files the bound
// references were read from and, once no reference is left, the files of the references
// nested in them at any depth.
std::vector<std::filesystem::path> BindXrefs(platform::cad::Host& host, platform::cad::Database& db,
                                             const std::filesystem::path& drawing);

// Deletes those of `files` that are copies beside `drawing`: regular files in its folder
// other than the drawing (under any of its names). A file that cannot be deleted (read-only,
// in use) stays, without a message.
void DeleteCopiesBeside(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& drawing);
