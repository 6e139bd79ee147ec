// The title-frame window services of the batch tools: the texts inside a window of a
// frame (the window reader the frame recogniser and the drawing check use), writing one
// frame's window out into a drawing of its own (the frame split), and the digit test of
// sheet numbers.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cadplugin/core/drawing/cad_picks.h"

#include "platform/cad/db/database.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/host/host_api.h"

// True when every character of `strText` is one of "0123456789" (so also for the empty
// text, which callers rule out first).
bool IsAllDigits(std::string_view strText);

// The points as a chain of point result buffers (type 5009, cad_picks.h) for a polygon
// selection, taken as they are (user coordinates); none for an empty list.
std::optional<std::vector<CRbPoint>> PointsToRbChain(
    const std::vector<platform::cad::Point3d>& points);

// Reads the texts lying wholly inside the window polygon A, B, C, D (world coordinates;
// the host's user system is the world) of the working drawing: single-line texts by their
// strings and insertion points, multiline texts by their contents (formatting codes kept)
// and locations. A string equal to `strLabel` is left out. The others are joined without a
// separator, highest point first; a text level with one read earlier comes before it.
// Answers 1 when the window held texts (even only the label), else 0; `*pOut` is the
// joined text, empty when none; 0 when the window's point chain cannot be made.
int CollectTextsInWindow(platform::cad::Host& host, const std::string& strLabel,
                         const platform::cad::Point3d& ptA, const platform::cad::Point3d& ptB,
                         const platform::cad::Point3d& ptC, const platform::cad::Point3d& ptD,
                         std::string* pOut);

// The single-line and multiline texts of a drawing (model space and the paper spaces) by
// where they lie, for reading the texts of many windows with one pass over the drawing.
// It holds the texts as they were when it was made, but for those erased since: after
// other changes of the drawing, a new one is made.
class WindowTexts {
 public:
  explicit WindowTexts(const platform::cad::Database& db);

  // What a window polygon selection of the texts answers: those lying wholly inside the
  // polygon, in drawing order.
  std::vector<platform::cad::ObjectId> Inside(
      const std::vector<platform::cad::Point3d>& polygon) const;
  const platform::cad::Database& database() const { return m_db; }

 private:
  struct Placed {
    platform::cad::Extents3d box;
    size_t order = 0;  // in drawing order
    platform::cad::ObjectId id;
  };
  void Arrange(size_t from, size_t to, int axis);
  void Search(size_t from, size_t to, int axis, const platform::cad::Extents3d& within,
              std::vector<const Placed*>* found) const;

  const platform::cad::Database& m_db;
  // A tree in place over the boxes' lower left corners: the middle of each range splits
  // it by x, then by y, alternately.
  std::vector<Placed> m_placed;
};

// CollectTextsInWindow over the texts `texts` holds, with the same answers.
int CollectTextsInWindow(const WindowTexts& texts, const std::string& strLabel,
                         const platform::cad::Point3d& ptA, const platform::cad::Point3d& ptB,
                         const platform::cad::Point3d& ptC, const platform::cad::Point3d& ptD,
                         std::string* pOut);

// Writes the content of one frame's window (corner1 lower left, corner2 upper right) of
// the drawing `strDwgPath` (its open document; the current one when it is not open) into
// `targetPath`. On model space: every entity inside or crossing
// the window (proxies left out) with what it uses, the base point at the window's upper
// left corner (x1, y2, z1), millimetres; the drawing is then opened in the host, saved
// and closed once, as its preview is made, and the drawing that was active before is
// active again. In a paper-space layout the target is the whole drawing as it is now,
// written from the database; the drawing's own file is not saved (saving it would keep
// what the batch tools changed in it for their run). True when the target was written.
bool WblockWindowToFile(platform::cad::Host& host, const std::string& strDwgPath,
                        const platform::cad::Point3d& corner1,
                        const platform::cad::Point3d& corner2,
                        const std::filesystem::path& targetPath);
