/*
 * Checks the store against real ini files in temporary folders, and the media lookup against
 * plotter files written by the test. The PlotSetStoreTest cases write a module copy, a user copy,
 * both or neither, load a store and compare what arrived, including which file is left on disk.
 * The two plain tests at the end need no ini file: one searches sets built in memory, the other
 * resolves paper names through a validator.
 */
#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"

#include <gtest/gtest.h>

#include "platform/cad/plot/plot_validator.h"
#include "platform/cad/test_support.h"
#include "platform/profile/profile.h"

namespace fs = std::filesystem;
namespace cad_testing = platform::cad::testing;

namespace {

class PlotSetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(user_);
    fs::create_directories(module_);
  }
  // Announces three sets but leaves Set2 empty, so a load of this file gives two names: "user"
  // yields "user" and "user-b". An ASSERT failing in here leaves this helper, not the test that
  // called it.
  void WriteSets(const fs::path& folder, int version, const std::string& firstName) {
    const fs::path file = folder / kPlotSetFileName;
    ASSERT_TRUE(
        platform::profile::write_string(file, "PlotSet", "PlotSetVer", std::to_string(version))
            .ok());
    ASSERT_TRUE(platform::profile::write_string(file, "PlotSet", "SetCount", "3").ok());
    PlotSet set;
    set.strName = firstName;
    ASSERT_TRUE(platform::profile::write_string(file, "PlotSet", "Set1", set.Format()).ok());
    ASSERT_TRUE(platform::profile::write_string(file, "PlotSet", "Set2", "").ok());
    set.strName = firstName + "-b";
    ASSERT_TRUE(platform::profile::write_string(file, "PlotSet", "Set3", set.Format()).ok());
    ASSERT_TRUE(platform::profile::write_string(file, "DefaultPlotSet", "PDF", firstName).ok());
  }
  // Takes the store by reference, so a second call with the same store meets its bSetsLoaded flag.
  std::vector<std::string> LoadedNames(CPlotSetStore& store) {
    LoadPlotSetsIni(store, user_, module_);
    std::vector<std::string> names;
    for (const PlotSet& set : store.arrPlotSets)
      names.push_back(set.strName);
    return names;
  }
  // Must stay declared before user_ and module_, which are built from it in declaration order.
  cad_testing::TempFolder root_;
  fs::path user_ = root_ / "user";
  fs::path module_ = root_ / "module";
};

TEST_F(PlotSetStoreTest, TheNewerModuleCopyReplacesTheUsersSets) {
  WriteSets(module_, 3, "module");
  WriteSets(user_, 2, "user");
  CPlotSetStore store;
  EXPECT_EQ(LoadedNames(store), (std::vector<std::string>{"module", "module-b"}));
  EXPECT_EQ(store.nPlotSetVer, 3);
  EXPECT_EQ(store.m_defaultSets.PdfSetName, "module");
  // Choosing the newer module copy also deletes the older user copy.
  EXPECT_FALSE(fs::exists(user_ / kPlotSetFileName));
}

TEST_F(PlotSetStoreTest, AtTheSameVersionTheUserCopyWinsAndIsReadOnce) {
  WriteSets(module_, 2, "module");
  WriteSets(user_, 2, "user");
  CPlotSetStore store;
  EXPECT_EQ(LoadedNames(store), (std::vector<std::string>{"user", "user-b"}));
  // With the user copy gone, a second read would give the module names; getting the user names
  // again shows that the store did not go back to the files.
  fs::remove(user_ / kPlotSetFileName);
  EXPECT_EQ(LoadedNames(store), (std::vector<std::string>{"user", "user-b"}));
}

TEST_F(PlotSetStoreTest, WithoutAnyCopyTheStoreIsEmptyWithDefaultStamps) {
  CPlotSetStore store;
  EXPECT_TRUE(LoadedNames(store).empty());
  EXPECT_EQ(store.nPlotSetVer, 0);
  EXPECT_EQ(store.m_stamp.nBarcodeOn, 1);
  EXPECT_EQ(store.m_stamp.strBarcodePlaceholder, "{条码}");
}

TEST_F(PlotSetStoreTest, StampSettingsNeedAllThirteenFields) {
  const fs::path file = module_ / kPlotSetFileName;
  // Thirteen fields exactly. The last one is 0 while the default of nBarcodeOn is 1, so the check
  // below shows that the final field was taken.
  ASSERT_TRUE(platform::profile::write_string(file, "Setting", "BARCODE",
                                              "1|{码}|002|0.8|1|3|-1|1|单位|0.1|-3|2.5|0")
                  .ok());
  CPlotSetStore store;
  LoadPlotSetsIni(store, user_, module_);
  EXPECT_EQ(store.m_stamp.nBarcodeKind, 1);
  EXPECT_EQ(store.m_stamp.strStampText, "单位");
  EXPECT_EQ(store.m_stamp.nBarcodeOn, 0);

  // Three fields are too few: the leading 1 must not reach nBarcodeKind, which keeps its default
  // 0.
  ASSERT_TRUE(platform::profile::write_string(file, "Setting", "BARCODE", "1|{码}|002").ok());
  // A new store is needed, since the first one is already loaded and would ignore the changed
  // file.
  CPlotSetStore shortStore;
  LoadPlotSetsIni(shortStore, user_, module_);
  EXPECT_EQ(shortStore.m_stamp.nBarcodeKind, 0);
  EXPECT_EQ(shortStore.m_stamp.nBarcodeOn, 1);
}

// What a store saves into the user copy a fresh store reads back; a shorter list leaves
// the numbered keys above its count in the file, unread.
TEST_F(PlotSetStoreTest, SavedSetsAndDefaultsReadBackIntoAFreshStore) {
  WriteSets(module_, 4, "module");
  CPlotSetStore store;
  ASSERT_EQ(LoadedNames(store).size(), 2u);
  // This first save creates the user copy and closes the gap, so "module-b" moves from Set3 to
  // Set2. The second save below writes one set and leaves that Set2 behind for the last check.
  ASSERT_TRUE(SavePlotSetsIni(store, user_, module_).ok());
  store.arrPlotSets[0].strDescription = "changed";
  store.arrPlotSets.pop_back();
  store.m_defaultSets = {"plt", "pdf", "dwf"};
  ASSERT_TRUE(SavePlotSetsIni(store, user_, module_).ok());

  CPlotSetStore fresh;
  // Both copies now carry version 4, and on a tie the user copy is read, so these values come from
  // the save.
  EXPECT_EQ(LoadedNames(fresh), (std::vector<std::string>{"module"}));
  EXPECT_EQ(fresh.nPlotSetVer, 4);
  EXPECT_EQ(fresh.arrPlotSets[0].strDescription, "changed");
  EXPECT_EQ(fresh.m_defaultSets.PltSetName, "plt");
  EXPECT_EQ(fresh.m_defaultSets.PdfSetName, "pdf");
  EXPECT_EQ(fresh.m_defaultSets.DwfSetName, "dwf");
  const fs::path file = user_ / kPlotSetFileName;
  EXPECT_EQ(platform::profile::get_string(file, "PlotSet", "SetCount", "", 16), "1");
  // The text from the first save is still there, though SetCount 1 keeps it from being loaded.
  EXPECT_NE(platform::profile::get_string(file, "PlotSet", "Set2", "", 2048), "");
}

TEST(FindPlotSetTest, IgnoresCaseAndTakesTheFirst) {
  CPlotSetStore store;
  store.arrPlotSets.resize(3);
  store.arrPlotSets[0].strName = "Other";
  store.arrPlotSets[1].strName = "pdf set";
  store.arrPlotSets[1].strDescription = "first";
  // Matches the wanted name as well, ignoring case; the description of the entry before it tells
  // which one was returned.
  store.arrPlotSets[2].strName = "PDF Set";
  const PlotSet* found = FindPlotSet(store, "PDF SET");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->strDescription, "first");
  EXPECT_EQ(FindPlotSet(store, "missing"), nullptr);
}

TEST(ResolveCanonicalMediaNameTest, EachPlotterResolvesAgainstItsOwnMedia) {
  cad_testing::TempFolder folder;
  fs::create_directories(folder / "Plotters");
  cad_testing::write_text(folder / "Plotters" / "First.pc3",
                          "[Plotter]\r\nDriver=PDF\r\n[Media]\r\nF_A3_(420.00_x_297.00_MM)="
                          "TKA3\r\nF_A1_(841.00_x_594.00_MM)=TKA1\r\n");
  // Shares the localised name TKA1 with the first plotter under a different canonical name, so a
  // mixed-up list would show in the result.
  cad_testing::write_text(folder / "Plotters" / "Second.pc3",
                          "[Plotter]\r\nDriver=PDF\r\n[Media]\r\nS_A1_(841.00_x_594.00_MM)="
                          "TKA1\r\nS_B_(100.00_x_100.00_MM)=Other\r\n");
  ASSERT_TRUE(platform::cad::plot::install_default_style_tables(folder / "Styles").ok());
  platform::cad::plot::PlotDeviceCatalog catalog{folder / "Plotters", {}};
  platform::cad::plot::PlotSettingsValidator validator{catalog, folder / "Styles"};
  validator.refresh_lists();

  CPlotSetStore store;
  struct Case {
    const char* plotter;
    const char* paper;
    const char* media;
  };
  // The order matters because all cases share one store: First.pc3 is cached before Second.pc3 is
  // asked. "second.PC3" differs in case alone and so uses the list already kept under the
  // upper-cased key.
  const Case cases[] = {
      {"First.pc3", "TKA1", "F_A1_(841.00_x_594.00_MM)"},
      {"Second.pc3", "TKA1", "S_A1_(841.00_x_594.00_MM)"},  // one shared list would answer F_A1
      {"second.PC3", "Other", ""},                          // not among the media containing "TK"
      {"First.pc3", "TKA2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plotter) + " " + c.paper);
    // A new set for each case, because a media name left from the one before would end the resolve
    // at once.
    PlotSet set;
    set.strPlotter = c.plotter;
    set.strPaperName = c.paper;
    ResolveCanonicalMediaName(store, validator, "TK", set);
    EXPECT_EQ(set.strMediaName, c.media);
  }
  EXPECT_EQ(GetPlotDeviceNames(validator).size(), validator.plot_device_list().size());
}

}  // namespace
