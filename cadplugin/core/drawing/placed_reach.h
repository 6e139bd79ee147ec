// How far a block's content stretches from its base point, and whether a reference that
// places it at a point with a scale keeps every coordinate finite. The insert and reference
// prompts and the reference dialog check a scale so: an overflowing value would be written
// to the drawing as 0, and the inserted geometry would come out wrong without a word.
// Thread: the thread that owns the database.
#pragma once

#include <string>

#include "platform/cad/db/database.h"

namespace acorel_blocks {

inline constexpr const char* kScaleZero = "比例因子不能为0.";
inline constexpr const char* kScaleTooLarge = "比例因子过大：图形的坐标将超出数值范围.";

struct ContentReach {
  double xy = 0;    // the largest |dx| + |dy| of its points from the base point
  double z = 0;     // the largest |dz|
  double size = 0;  // the largest scale factor of a reference it holds
};

// The reach of the entities of `block`, a block record of `db`, from its origin.
ContentReach BlockReach(const platform::cad::Database& db, platform::cad::ObjectId block);
// The reach of the model space of the drawing at `path` from its $INSBASE, what an insert
// or a reference of it places; none when it cannot be read (the insert then says so).
ContentReach DrawingReach(const std::string& path);

// Whether content of `reach` turned any way, scaled by `scale` and put at `at` keeps every
// coordinate, and the sizes beside them, finite.
bool ScaleKeepsFinite(const ContentReach& reach, const platform::cad::Point3d& at, double scale);
// kScaleZero, kScaleTooLarge or null when the scale may place the content at `at`.
const char* ScaleRefusal(const ContentReach& reach, const platform::cad::Point3d& at, double scale);

}  // namespace acorel_blocks
