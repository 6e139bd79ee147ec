// Compiled shape files (.shx) as the text styles marked as shape files name them: their
// shapes by name, and the strokes each shape draws, so that a SHAPE is boxed by what it
// draws rather than by an estimate.
//
// Read: "AutoCAD-86 shapes 1.0" and "1.1" files and "AutoCAD-86 unifont 1.0" fonts. Big
// fonts and shape sources (.shp) are not read. The strokes follow the shape codes: vectors
// of 16 directions, pen up and down, scaling, the location stack, subshapes, displacements,
// octant and fractional arcs and bulge arcs; commands meant for vertical text alone are
// passed over.
// Thread: any; loaded files are shared under a lock.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/geometry.h"

namespace platform::cad {

class ShapeFile {
 public:
  // The bytes of a compiled shape file; nullopt for any other file.
  static std::optional<ShapeFile> parse(std::string_view bytes);
  // The file at `path`, read once while its size and time stay the same; null when it
  // cannot be read or is no shape file this reader knows.
  static std::shared_ptr<const ShapeFile> load(const std::filesystem::path& path);

  // What a font's capital letters measure in its own units ("above" of its definition), by
  // which its shapes are scaled to a height; 0 for a shape file that is no font, whose
  // shapes are scaled by their size alone.
  int above() const { return above_; }
  // Points on the strokes the shape named `name` (ignoring case) draws, in its own units
  // from where it starts: the ends of its lines and points along its arcs, the arcs' outer
  // points included. nullopt when no shape has that name or it draws nothing.
  std::optional<std::vector<Point2d>> stroke_points(std::string_view name) const;

 private:
  struct Shape {
    std::string name;
    std::string codes;  // the bytes after the name
  };
  friend class StrokeTracer;

  std::map<int, Shape> shapes_;
  int above_ = 0;
  bool unifont_ = false;  // subshape numbers take two bytes
};

}  // namespace platform::cad
