/*
 * Pins down the default options and colours, the edges of each equality form, and how records are
 * filed by handle and kind. The tolerance tests use 0.5 so that the boundary itself can be hit
 * exactly, which shows that scalars exclude it and points include it. The later tests build
 * buckets and an engine directly, without reading a drawing, so they depend on in-memory state
 * alone.
 */
#include "compare/engine/compare_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compare/engine/compare_engine.h"
#include "compare/engine/test_support.h"

namespace cad = platform::cad;

TEST(CompareSettingsTest, DefaultsCompareEveryCommonPropertyByHandleUnderOneThousandth) {
  CompareSettings s;
  EXPECT_EQ(1, s.m_bColor);
  EXPECT_EQ(1, s.m_bLayer);
  EXPECT_EQ(1, s.m_bLinetype);
  EXPECT_EQ(1, s.m_bLineweight);
  EXPECT_EQ(1, s.m_bTextStyle);
  EXPECT_EQ(1, s.m_bSameSource);
  EXPECT_EQ(0, s.m_bUseOffset);
  EXPECT_EQ(0.0, s.m_dOffsetX);
  EXPECT_EQ(0.0, s.m_dOffsetY);
  EXPECT_EQ(0.001, s.m_dTolerance);
  EXPECT_EQ(0.001, s.m_pointTol.equal_point);
  // The vector part stays at the platform's value; only the equal-point part follows the compare
  // precision.
  EXPECT_EQ(1e-12, s.m_pointTol.equal_vector);
  EXPECT_TRUE(s.m_stylePairs.empty());
  // The platform's own defaults.
  EXPECT_EQ(1e-10, cad::kGlobalTolerance.equal_point);
  EXPECT_EQ(1e-12, cad::kGlobalTolerance.equal_vector);
}

TEST(CompareSettingsTest, SetToleranceTakesOnlyPositiveFiniteValuesIntoBothTolerances) {
  struct Case {
    const char* name;
    double value;
    bool taken;
  } cases[] = {
      {"positive", 0.01, true},
      {"tiny", 1e-9, true},
      {"zero", 0.0, false},
      {"negative", -0.001, false},
      {"nan", std::numeric_limits<double>::quiet_NaN(), false},
      {"infinite", std::numeric_limits<double>::infinity(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompareSettings s;
    // Starts from a value other than the default 0.001, so a refused call that reset the tolerance
    // instead of keeping it would be noticed.
    s.SetTolerance(0.5);
    EXPECT_EQ(c.taken, s.SetTolerance(c.value));
    double expected = c.taken ? c.value : 0.5;
    EXPECT_EQ(expected, s.m_dTolerance);
    EXPECT_EQ(expected, s.m_pointTol.equal_point);
    // Identical values stay equal whatever was asked.
    EXPECT_TRUE(s.ScalarsEqual(3.0, 3.0));
  }
}

TEST(CompareSettingsTest, ScalarsDifferAtExactlyTheTolerancePointsDoNot) {
  CompareSettings s;
  ASSERT_TRUE(s.SetTolerance(0.5));  // exactly representable: no rounding in the cases
  // The difference is 0.5, and 0.5 > 0.5 is false, so the scalars differ; the points below at the
  // same distance are equal.
  EXPECT_FALSE(s.ScalarsEqual(1.0, 1.5));
  EXPECT_TRUE(s.ScalarsEqual(1.0, 1.25));
  EXPECT_TRUE(s.ScalarsEqual(1.5, 1.25));
  EXPECT_EQ(1, s.PointsEqual3d({0, 0, 0}, {0.5, 0, 0}));
  EXPECT_EQ(1, s.PointsEqual3d({0, 0, 0}, {0.3, 0.4, 0}));  // distance 0.5, not per axis
  // The distance is the root of 0.09 + 0.16 + 0.0001, about 0.5001, just past the tolerance
  // although no single axis exceeds it.
  EXPECT_EQ(0, s.PointsEqual3d({0, 0, 0}, {0.3, 0.4, 0.01}));
  EXPECT_EQ(1, s.PointsEqual2d({1, 1}, {1.5, 1}));
  // The y step of 0.0625 lifts the distance from 0.5 to about 0.504.
  EXPECT_EQ(0, s.PointsEqual2d({1, 1}, {1.5, 1.0625}));
}

TEST(CompareSettingsTest, OffsetShiftsOnlyTheDrawing2PointInXAndY) {
  CompareSettings s;
  s.m_dOffsetX = 10;
  s.m_dOffsetY = -5;
  cad::Point3d p1{20, 0, 3};
  cad::Point3d p2{10, 5, 3};  // drawing 2's copy lies at p1 minus the offset
  EXPECT_EQ(0, s.PointsEqual3d(p1, p2));
  s.m_bUseOffset = 1;
  // The offset takes (10, 5) to (10 + 10, 5 - 5) = (20, 0), which is p1.
  EXPECT_EQ(1, s.PointsEqual3d(p1, p2));
  // Swapping the arguments shifts the wrong point: (20, 0) goes to (30, -5), far from (10, 5).
  EXPECT_EQ(0, s.PointsEqual3d(p2, p1));
  EXPECT_EQ(1, s.PointsEqual2d({20, 0}, {10, 5}));
  // The z values 3 and 3.1 remain 0.1 apart, well over the default 0.001.
  EXPECT_EQ(0, s.PointsEqual3d(p1, {10, 5, 3.1}));  // z is not shifted
}

// A precision of 0.5 would accept both pairs; the global vector tolerance of 1e-12 rejects a step
// of 1e-9 and accepts one of 1e-13.
TEST(CompareSettingsTest, VectorsUseTheGlobalToleranceNotThePrecision) {
  CompareSettings s;
  ASSERT_TRUE(s.SetTolerance(0.5));
  EXPECT_FALSE(s.VectorsEqual({1, 0, 0}, {1 + 1e-9, 0, 0}));
  EXPECT_TRUE(s.VectorsEqual({1, 0, 0}, {1 + 1e-13, 0, 0}));
}

TEST(CompareColorsTest, DefaultsAreTrueColours) {
  CompareColors c;
  EXPECT_EQ(cad::Color::from_rgb(127, 127, 127), c.m_sameColor);
  EXPECT_EQ(cad::Color::from_rgb(255, 0, 0), c.m_onlyIn2Color);
  EXPECT_EQ(cad::Color::from_rgb(0, 255, 0), c.m_changedColor);
  EXPECT_EQ(cad::Color::from_rgb(0, 0, 255), c.m_onlyIn1Color);
  EXPECT_EQ(1.5, c.m_dZoomFactor);
  EXPECT_EQ(50.0, c.m_dMinZoomWidth);
  EXPECT_EQ(50.0, c.m_dMinZoomHeight);
}

// Handles sort character by character, so "10" comes before "9", whereas by hexadecimal value it
// would come last. The entities are null because only the handles and kind codes are looked at.
TEST(EntityTypeBucketTest, HandlesOrderAsTextAndTheFirstRecordStays) {
  EntityTypeBucket bucket;
  DiffEntityRecord first{nullptr, kKindLine};
  DiffEntityRecord second{nullptr, kKindCircle};
  bucket.AddRecord("9", first, 1);
  bucket.AddRecord("A", first, 1);
  bucket.AddRecord("10", first, 1);
  // The same handle with another kind shows which record survives in drawing 1; the next call
  // files it for drawing 2, whose map is separate and takes it.
  bucket.AddRecord("10", second, 1);
  bucket.AddRecord("10", second, 2);
  std::vector<std::string> order;
  for (const auto& [handle, record] : bucket.m_records1)
    order.push_back(handle);
  EXPECT_EQ((std::vector<std::string>{"10", "9", "A"}), order);
  EXPECT_EQ(kKindLine, bucket.m_records1.at("10").m_nType);
  EXPECT_EQ(kKindCircle, bucket.m_records2.at("10").m_nType);
}

TEST(CCompareEngineTest, FreshEngineHasDefaultsAndNoDatabases) {
  compare::testing::RecordingHost host;
  CCompareEngine engine(host);
  EXPECT_EQ(-1, engine.m_nCurrent);
  EXPECT_EQ(nullptr, engine.m_pDb1);
  EXPECT_EQ(nullptr, engine.m_pDb2);
  EXPECT_TRUE(engine.m_strPath1.empty());
  for (const EntityTypeBucket& bucket : engine.m_buckets) {
    EXPECT_TRUE(bucket.m_records1.empty());
    // Each bucket carries its own settings object, so its defaults are checked apart from the
    // engine's.
    EXPECT_EQ(0.001, bucket.m_settings.m_dTolerance);
  }
}

// Samples the kind-to-bucket table at both ends and in between, since the bucket number indexes
// the engine's bucket array and a shifted entry would file entities under another kind.
TEST(EntityKindsTest, BucketsFollowTheFixedTable) {
  EXPECT_EQ(0, BucketOfKind(kKindOther));
  EXPECT_EQ(1, BucketOfKind(kKindBlockReference));
  EXPECT_EQ(7, BucketOfKind(kKindPolyline));
  EXPECT_EQ(8, BucketOfKind(kKindArc));
  EXPECT_EQ(13, BucketOfKind(kKindFace));
  EXPECT_EQ(24, BucketOfKind(kKindRadialDimensionLarge));
}
