// What the drawing operations that place blocks share: the space that receives a new
// reference, a drawing file made a block of the working drawing, and a reference
// exploded in place. Messages go to the command line.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cadplugin/core/drawing/placed_reach.h"
#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/host_api.h"

namespace acorel_blocks {

// The working database, null without a document.
platform::cad::Database* WorkingDatabase(platform::cad::Host& host);

// Model space while TILEMODE is 1 or CVPORT below 1, else paper space.
platform::cad::ObjectId PlacingSpace(platform::cad::Host& host, platform::cad::Database& db);

// Reads `path` into a side database and inserts it into `db` as the block `name` (a block
// of that name is redefined). Prints `read_failed` (a "%s" in it takes the path) or
// `insert_failed` and answers a null id when a step fails.
platform::cad::ObjectId InsertFileAsBlock(platform::cad::Host& host, platform::cad::Database& db,
                                          const std::string& path, std::string_view name,
                                          std::string_view read_failed,
                                          std::string_view insert_failed,
                                          std::string* message = nullptr);

// A new reference of `block`, not yet in the drawing; null when it cannot be made.
std::unique_ptr<platform::cad::BlockReference> NewReference(platform::cad::Database& db,
                                                            platform::cad::ObjectId block,
                                                            const platform::cad::Point3d& at,
                                                            double rotation, double scale);

// Explodes the reference, erases it and appends what it gave to `space` in order: the
// ids appended. Empty when the explode failed (the reference then stays).
std::vector<platform::cad::ObjectId> ExplodeInPlace(platform::cad::Database& db,
                                                    platform::cad::ObjectId reference,
                                                    platform::cad::ObjectId space);

// A real asked again after an input error; Enter keeps `*value`. False on a cancel.
bool AskRealOrKeep(platform::cad::Host& host, const char* prompt, double* value);
// The same for a scale factor, which is asked again after 0 (nothing can be drawn at
// size 0), as the host's own insert does, and after one that would place content of
// `reach` at `at` beyond finite coordinates (placed_reach.h).
bool AskScaleOrKeep(platform::cad::Host& host, const char* prompt, const ContentReach& reach,
                    const platform::cad::Point3d& at, double* value);

}  // namespace acorel_blocks
