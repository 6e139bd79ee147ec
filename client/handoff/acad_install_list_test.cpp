/*
 * Checks which seeded installations Enumerate lists and in what order, under each combination of
 * system and process bitness that changes the result. SeedMachine fills both registry views with
 * installations that count and some that each lack one piece; Entries then reads the list back
 * through GetAt. The remaining tests cover the release table, drive-letter folders and indexes
 * outside the list.
 */
#include "client/handoff/acad_install_list.h"

#include <gtest/gtest.h>

#include <tuple>

#include "client/handoff/acad_test_support.h"

namespace {

using handoff::testing::AcadRegistryTest;
namespace reg = platform::registry;
using Entry = std::tuple<std::string, std::string, std::string, std::string>;

// Lets GetAt's false end the loop, so each use also checks that the readable entries and m_nCount
// agree. The fields are reordered to put the release first.
std::vector<Entry> Entries(const AcadInstallList& list) {
  std::vector<Entry> entries;
  std::string name, release, product, location;
  for (int i = 0; list.GetAt(i, name, release, product, location); ++i) {
    entries.emplace_back(release, product, name, location);
  }
  EXPECT_EQ(static_cast<int>(entries.size()), list.m_nCount);
  return entries;
}

// The last four rows show that the comparison is exact: a small "r", a trailing space, an unknown
// release and an empty text all give -1.
TEST(AcadReleaseToYearTest, KnowsExactlyTheFifteenReleaseKeys) {
  const std::pair<const char*, int> cases[] = {
      {"R16.0", 2004}, {"R16.2", 2006}, {"R17.0", 2007}, {"R17.2", 2009},
      {"R18.0", 2010}, {"R18.2", 2012}, {"R19.0", 2013}, {"R19.1", 2014},
      {"R20.0", 2015}, {"R20.1", 2016}, {"R21.0", 2017}, {"R21.1", 2018},
      {"r19.1", -1},   {"R19.1 ", -1},  {"R22.0", -1},   {"", -1},
  };
  for (const auto& [release, year] : cases) {
    EXPECT_EQ(AcadReleaseToYear(release), year) << release;
  }
}

class AcadInstallListTest : public AcadRegistryTest {
 protected:
  // R19.1 and R19.0 natively, R18.0 and R19.0 (another folder) for 32-bit, R20.0 in
  // both views in one folder, and three that do not count.
  void SeedMachine() {
    a_ = Folder("AutoCAD 2014");
    b_ = Folder("AutoCAD 2010");
    c_ = Folder("AutoCAD 2015");
    e_ = Folder("AutoCAD 2013 x64");
    f_ = Folder("AutoCAD 2013 x86");
    SeedInstall(true, "R19.1", "ACAD-D001:804", a_, "AutoCAD 2014 - 简体中文");
    SeedInstall(false, "R18.0", "ACAD-8001:804", b_, "AutoCAD 2010");
    SeedInstall(true, "R20.0", "ACAD-E001:804", c_, "AutoCAD 2015");
    SeedInstall(false, "R20.0", "ACAD-E001:804", c_, "AutoCAD 2015");
    SeedInstall(true, "R19.0", "ACAD-B001:804", e_, "AutoCAD 2013");
    SeedInstall(false, "R19.0", "ACAD-B001:804", f_, "AutoCAD 2013");
    // Complete but for acad.exe, which this folder is made without.
    SeedInstall(false, "R17.2", "ACAD-7001:804", Folder("no exe", false), "AutoCAD 2009");
    SeedInstall(true, "R21.0", "ACAD-F001:804", Folder("no CurVer"), "AutoCAD 2017", false);
    SeedInstall(true, "R20.1", "ACAD-F101:804", Folder("no name"), "");
    // Gives R20.1 its CurVer, so that the empty product name is the only thing that can keep it
    // out.
    SeedUserRelease("R20.1", "ACAD-F101:804");
  }
  // What SeedMachine made for the native view, in the list's order.
  std::vector<Entry> NativeEntries() const {
    // Ordered by release and not by seeding: R19.0 was seeded after R19.1 but is listed before it.
    return {
        {"R19.0", "ACAD-B001:804", "AutoCAD 2013", e_},
        {"R19.1", "ACAD-D001:804", "AutoCAD 2014 - 简体中文", a_},
        {"R20.0", "ACAD-E001:804", "AutoCAD 2015", c_},
    };
  }
  std::string a_, b_, c_, e_, f_;
};

TEST_F(AcadInstallListTest, ListsInstallationsOfBothViewsWhoseFolderHoldsAcadExe) {
  SeedMachine();
  AcadInstallList list;
  EXPECT_EQ(list.Enumerate(), 1);
  EXPECT_EQ(list.m_nStatus, kAcadStatusOk);
  // The three 64-bit finds come first. R20.0 appears once because both views name one folder,
  // R19.0 twice because its folders differ.
  EXPECT_EQ(Entries(list), (std::vector<Entry>{
                               {"R19.0", "ACAD-B001:804", "AutoCAD 2013", e_},
                               {"R19.1", "ACAD-D001:804", "AutoCAD 2014 - 简体中文", a_},
                               {"R20.0", "ACAD-E001:804", "AutoCAD 2015", c_},
                               {"R18.0", "ACAD-8001:804", "AutoCAD 2010", b_},
                               {"R19.0", "ACAD-B001:804", "AutoCAD 2013", f_},
                           }));
  // Enumerating again starts from an empty list.
  EXPECT_EQ(list.Enumerate(), 1);
  EXPECT_EQ(list.m_nCount, 5);
}

TEST_F(AcadInstallListTest, SixtyFourBitProcessListsEachNativeInstallationOnce) {
  SeedMachine();
  // The system stays 64-bit, so both passes still run; only the default view of the second one
  // changes.
  reg::set_process_bitness(reg::Bitness::k64);
  AcadInstallList list;
  EXPECT_EQ(list.Enumerate(), 1);
  // Its default view is the 64-bit one again: the second pass finds only folders
  // already listed.
  EXPECT_EQ(Entries(list), NativeEntries());
}

TEST_F(AcadInstallListTest, ThirtyTwoBitWindowsHasOneView) {
  SeedMachine();
  reg::set_system_bitness(reg::Bitness::k32);
  EXPECT_FALSE(IsWow64System());
  AcadInstallList list;
  EXPECT_EQ(list.Enumerate(), 1);
  // The keys made for the 64-bit view are the only ones of a 32-bit system.
  EXPECT_EQ(Entries(list), NativeEntries());
}

TEST_F(AcadInstallListTest, DriveLetterFoldersLieUnderTheMachineRoot) {
  // "C:" maps to the directory "c" below the root. Only the 2014 folder gets an acad.exe, so the
  // 2015 installation seeded below must drop out.
  std::filesystem::create_directories(root_ / "c" / "Program Files" / "Autodesk" / "AutoCAD 2014");
  std::ofstream(root_ / "c" / "Program Files" / "Autodesk" / "AutoCAD 2014" / "acad.exe") << "MZ";
  SeedInstall(true, "R19.1", "ACAD-D001:804", "C:\\Program Files\\Autodesk\\AutoCAD 2014",
              "AutoCAD 2014");
  SeedInstall(true, "R20.0", "ACAD-E001:804", "C:\\Program Files\\Autodesk\\AutoCAD 2015",
              "AutoCAD 2015");
  AcadInstallList list;
  EXPECT_EQ(list.Enumerate(), 1);
  // The location is reported as the registry holds it, not as the mapped native path.
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{"R19.1", "ACAD-D001:804", "AutoCAD 2014",
                                                "C:\\Program Files\\Autodesk\\AutoCAD 2014"}}));
}

TEST_F(AcadInstallListTest, NothingInstalledGivesAnEmptyList) {
  AcadInstallList list;
  EXPECT_EQ(list.Enumerate(), 0);
  EXPECT_EQ(list.m_nCount, 0);
  // Filled beforehand so that the check below proves a refused call empties all four texts.
  std::string name = "x", release = "x", product = "x", location = "x";
  EXPECT_FALSE(list.GetAt(0, name, release, product, location));
  EXPECT_EQ(name + release + product + location, "");
}

TEST_F(AcadInstallListTest, GetAtRefusesIndexesOutsideTheList) {
  SeedMachine();
  AcadInstallList list;
  ASSERT_EQ(list.Enumerate(), 1);
  std::string name = "x", release = "x", product = "x", location = "x";
  EXPECT_FALSE(list.GetAt(-1, name, release, product, location));
  EXPECT_EQ(name + release + product + location, "");
  // The count itself is the first index refused; the one before it is the last 32-bit find, R19.0
  // in its x86 folder.
  EXPECT_FALSE(list.GetAt(list.m_nCount, name, release, product, location));
  EXPECT_TRUE(list.GetAt(list.m_nCount - 1, name, release, product, location));
  EXPECT_EQ(location, f_);
}

}  // namespace
