#include "client/handoff/acad_apps.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/handoff/acad_test_support.h"
#include "client/handoff/cad_plugins.h"

namespace {

using handoff::testing::AcadRegistryTest;
using handoff::testing::DumpUserAutoCad;
namespace reg = platform::registry;

// The lines of DumpUserAutoCad for one load entry.
std::vector<std::string> EntryLines(const std::string& key, const std::string& loader,
                                    const std::string& description, int load_ctrls, bool managed) {
  // A dump line reads path, value name, type number and data; type 1 is REG_SZ and 4 is REG_DWORD.
  // The zero is added as a one-character string because appending the literal "\0" would add
  // nothing, and the stored texts end with that zero.
  std::vector<std::string> lines = {key, key + "|LOADER|1|" + loader + std::string(1, '\0'),
                                    key + "|DESCRIPTION|1|" + description + std::string(1, '\0'),
                                    key + "|LOADCTRLS|4|" + std::to_string(load_ctrls)};
  // A plug-in entry thus has four lines and an add-in entry five. A MANAGED value wrongly given to
  // the plug-in shows up as a surplus line where whole dumps are compared.
  if (managed)
    lines.push_back(key + "|MANAGED|4|1");
  return lines;
}

// Ignores order and surplus lines, and stops at the first wanted line that is absent, naming it in
// the failure.
bool Contains(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  for (const std::string& line : wanted) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
      ADD_FAILURE() << "missing: " << line;
      return false;
    }
  }
  return true;
}

// Seeds user releases of every kind the registration tells apart; the tests build their expected
// LOADER texts from the same program folder.
class AcadAppsTest : public AcadRegistryTest {
 protected:
  // R19.1, R18.0 and R16.2 get both entries, R21.0 (2017) only the plug-in's, and R22.0 has no
  // year in the release table. Seeding the entry "Other" also makes the product and Applications
  // keys of R19.1, which the first test has to allow for.
  void SeedUserReleases() {
    SeedUserRelease("R19.1", "ACAD-D001:804");
    SeedUserRelease("R18.0", "ACAD-8001:804");
    SeedUserRelease("R16.2", "ACAD-6001:804");
    SeedUserRelease("R21.0", "ACAD-F001:804");
    SeedUserRelease("R22.0", "ACAD-1001:804");
    Make(reg::Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\R17.0");  // no CurVer
    // Another program's load entry, which no call here may touch.
    ASSERT_TRUE(Make(reg::Hive::kCurrentUser,
                     "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\Other")
                    .set_string("LOADER", "other.arx")
                    .ok());
  }
  // Ends with a separator, so a file name can be appended directly. The test and the code under
  // test run in one process and therefore see the same program folder.
  const std::string folder_ = GetProgramFolder();
};

// Builds the complete expected tree as the old lines plus the new entries plus the keys made on
// the way, so nothing else may have changed.
TEST_F(AcadAppsTest, RegistersBothEntriesUnderEveryUserRelease) {
  SeedUserReleases();
  const std::vector<std::string> before = DumpUserAutoCad();
  AcadInstallList list;
  EXPECT_EQ(RegisterAcadApps(list), 1);
  EXPECT_EQ(list.m_nStatus, kAcadStatusOk);
  const std::vector<std::string> after = DumpUserAutoCad();

  const std::string r191 = "AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\";
  const std::string r180 = "AutoCAD\\R18.0\\ACAD-8001:804\\Applications\\";
  const std::string r162 = "AutoCAD\\R16.2\\ACAD-6001:804\\Applications\\";
  const std::string r210 = "AutoCAD\\R21.0\\ACAD-F001:804\\Applications\\";
  // A file name need not carry the year of its release: 2014 (R19.1) loads Acorel2013-x64.arx, and
  // 2006 (R16.2) loads Acorel2004.arx, which has no "-x64" even on a 64-bit system.
  std::vector<std::vector<std::string>> entries = {
      EntryLines(r191 + "AcadAtelion", folder_ + "Acorel2013-x64.arx", "Tessalane Acorel", 2,
                 false),
      EntryLines(r191 + "AcadSolvane", folder_ + "Solvane2014.dll", "Tessalane Solvane", 14, true),
      EntryLines(r180 + "AcadAtelion", folder_ + "Acorel2010-x64.arx", "Tessalane Acorel", 2,
                 false),
      EntryLines(r180 + "AcadSolvane", folder_ + "Solvane2010.dll", "Tessalane Solvane", 14, true),
      EntryLines(r162 + "AcadAtelion", folder_ + "Acorel2004.arx", "Tessalane Acorel", 2, false),
      EntryLines(r162 + "AcadSolvane", folder_ + "Solvane2014.dll", "Tessalane Solvane", 14, true),
      // 2017 has no add-in file: only the plug-in's entry.
      EntryLines(r210 + "AcadAtelion", folder_ + "Acorel2017-x64.arx", "Tessalane Acorel", 2,
                 false),
  };
  std::vector<std::string> expected = before;
  for (const auto& lines : entries) {
    // Checked entry by entry before the full comparison, so that a failure names the one missing
    // line instead of printing two whole trees.
    ASSERT_TRUE(Contains(after, lines));
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  // The Applications and product keys made on the way.
  for (const char* made :
       {"AutoCAD\\R18.0\\ACAD-8001:804", "AutoCAD\\R18.0\\ACAD-8001:804\\Applications",
        "AutoCAD\\R16.2\\ACAD-6001:804", "AutoCAD\\R16.2\\ACAD-6001:804\\Applications",
        "AutoCAD\\R21.0\\ACAD-F001:804", "AutoCAD\\R21.0\\ACAD-F001:804\\Applications"}) {
    // R19.1 is not among these because its product and Applications keys were seeded and already
    // stand in the first dump.
    expected.push_back(made);
  }
  std::vector<std::string> got = after;
  // The expected lines were appended group by group while the dump lists new keys among the old
  // ones, so both sides are sorted before they are compared.
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected) << "an unknown release (R22.0) and one without CurVer get nothing";
}

TEST_F(AcadAppsTest, AlreadyRegisteredReleasesAreLeftAloneAndMovedOnesRewritten) {
  SeedUserReleases();
  AcadInstallList list;
  ASSERT_EQ(RegisterAcadApps(list), 1);
  const std::vector<std::string> registered = DumpUserAutoCad();
  // 0 means here that no release needed registering, not that something failed; the unchanged dump
  // on the next line tells the two apart.
  EXPECT_EQ(RegisterAcadApps(list), 0);
  EXPECT_EQ(DumpUserAutoCad(), registered);

  // The client moved: every LOADER names the old folder.
  const std::string apps = "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\";
  // Both entries of R19.1 are spoiled, but it is the LOADER of AcadAtelion that marks the release
  // for rewriting; AcadSolvane is then renewed along with it.
  for (const char* entry : {"AcadAtelion", "AcadSolvane"}) {
    ASSERT_TRUE(Make(reg::Hive::kCurrentUser, apps + entry).set_string("LOADER", "/old/x").ok());
  }
  // A release whose plug-in entry is current is skipped with its add-in entry.
  ASSERT_TRUE(Make(reg::Hive::kCurrentUser,
                   "Software\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\Applications\\AcadSolvane")
                  .set_string("LOADER", "/old/y")
                  .ok());
  EXPECT_EQ(RegisterAcadApps(list), 1);
  std::vector<std::string> now = DumpUserAutoCad();
  std::vector<std::string> expected = registered;
  // The old LOADER of R18.0's add-in must survive, since its plug-in entry is current and the
  // release is skipped. All other lines, R19.1's included, must equal the first registration.
  std::replace(
      expected.begin(), expected.end(),
      std::string("AutoCAD\\R18.0\\ACAD-8001:804\\Applications\\AcadSolvane|LOADER|1|") + folder_ +
          "Solvane2010.dll" + std::string(1, '\0'),
      std::string("AutoCAD\\R18.0\\ACAD-8001:804\\Applications\\AcadSolvane|LOADER|1|/old/y") +
          std::string(1, '\0'));
  EXPECT_EQ(now, expected);
}

TEST_F(AcadAppsTest, ThirtyTwoBitWindowsNamesThePlainPlugIn) {
  SeedUserRelease("R19.1", "ACAD-D001:804");
  // The system's bitness picks the file name: the same R19.1 that gets Acorel2013-x64.arx on a
  // 64-bit system gets Acorel2013.arx here.
  reg::set_system_bitness(reg::Bitness::k32);
  AcadInstallList list;
  ASSERT_EQ(RegisterAcadApps(list), 1);
  EXPECT_TRUE(Contains(DumpUserAutoCad(),
                       EntryLines("AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\AcadAtelion",
                                  folder_ + "Acorel2013.arx", "Tessalane Acorel", 2, false)));
}

TEST_F(AcadAppsTest, UnregisterRemovesBothEntriesAndNothingElse) {
  SeedUserReleases();
  AcadInstallList list;
  ASSERT_EQ(RegisterAcadApps(list), 1);
  const std::vector<std::string> registered = DumpUserAutoCad();
  EXPECT_TRUE(UnregisterAcadApps());
  std::vector<std::string> expected = registered;
  // Drops the lines of both entry keys and of their values. The Applications and product keys made
  // by the registration stay expected, as does the entry "Other".
  std::erase_if(expected, [](const std::string& line) {
    return line.find("\\AcadAtelion") != std::string::npos ||
           line.find("\\AcadSolvane") != std::string::npos;
  });
  EXPECT_EQ(DumpUserAutoCad(), expected);
  EXPECT_TRUE(UnregisterAcadApps()) << "nothing left to remove is no failure";
}

TEST_F(AcadAppsTest, AnEntryThatCannotGoLeavesNoOtherReleaseLoadingThePlugIn) {
  SeedUserReleases();
  AcadInstallList list;
  ASSERT_EQ(RegisterAcadApps(list), 1);
  // The first release the walk visits holds an entry with a key of its own below it,
  // which a plain delete refuses.
  reg::Key autocad = Make(reg::Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD");
  std::string first, product;
  // Follows the enumeration order to the first release with a CurVer; one without it, such as
  // R17.0, yields "" and is passed by. The loop has no other end, so at least one such release
  // must be seeded.
  for (uint32_t i = 0; product.empty(); ++i) {
    first = autocad.enum_key(i).value();
    product = autocad.open(first).value().query_string("CurVer").value_or("");
  }
  const std::string stuck =
      "Software\\Autodesk\\AutoCAD\\" + first + "\\" + product + "\\Applications\\AcadAtelion";
  Make(reg::Hive::kCurrentUser, stuck + "\\Cache");

  EXPECT_TRUE(UnregisterAcadApps());
  for (const std::string& line : DumpUserAutoCad()) {
    // A match at position 0 is a prefix test: it excuses the stuck entry with its values and its
    // Cache key. AcadSolvane of the same release is not excused and must be gone.
    if (line.rfind("AutoCAD\\" + first + "\\" + product + "\\Applications\\AcadAtelion", 0) == 0)
      continue;
    EXPECT_EQ(line.find("\\AcadAtelion"), std::string::npos) << line;
    EXPECT_EQ(line.find("\\AcadSolvane"), std::string::npos) << line;
  }
  // Proves that the entry really resisted deletion; without this the test could pass with nothing
  // having gone wrong on the way.
  EXPECT_TRUE(reg::open_key(reg::Hive::kCurrentUser, stuck).ok());
}

// No release is seeded, so the AutoCAD key itself is missing: the one case in which
// UnregisterAcadApps answers false. The empty dump shows that neither call makes the key.
TEST_F(AcadAppsTest, WithoutTheUserAutoCadKey) {
  AcadInstallList list;
  EXPECT_EQ(RegisterAcadApps(list), 0);
  EXPECT_EQ(list.m_nStatus, kAcadStatusUserRootFailed);
  EXPECT_FALSE(UnregisterAcadApps());
  EXPECT_EQ(DumpUserAutoCad(), std::vector<std::string>{});
}

class AcadProfileTest : public AcadRegistryTest {
 protected:
  static constexpr const char* kProfiles =
      "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Profiles\\";

  // A null `acad` makes the General key without the value. SDIMode starts at 1, so a 0 read later
  // can only come from the call under test.
  static void SeedProfile(const std::string& profile, const char* acad) {
    reg::Key general = Make(reg::Hive::kCurrentUser, kProfiles + profile + "\\General");
    if (acad) {
      ASSERT_TRUE(general.set_string("ACAD", acad).ok());
    }
    ASSERT_TRUE(Make(reg::Hive::kCurrentUser, kProfiles + profile + "\\Drawing Window")
                    .set_dword("SDIMode", 1)
                    .ok());
  }
  // Answers the type number, a colon and the text, so a value left alone ("1:", REG_SZ) differs
  // from one written back ("2:", REG_EXPAND_SZ) even where the texts agree.
  static std::string Acad(const std::string& profile) {
    platform::Result<reg::Key> key =
        reg::open_key(reg::Hive::kCurrentUser, kProfiles + profile + "\\General");
    if (!key.ok())
      return "(no key)";
    platform::Result<reg::Value> value = key.value().query_value("ACAD");
    if (!value.ok())
      return "(none)";
    return std::to_string(static_cast<int>(value.value().type)) + ":" +
           handoff::testing::Text(value.value());
  }
  // 99 stands for a missing value, which keeps it apart from both the seeded 1 and the expected 0.
  static uint32_t SdiMode(const std::string& profile) {
    return reg::open_key(reg::Hive::kCurrentUser, kProfiles + profile + "\\Drawing Window")
        .value()
        .query_dword("SDIMode")
        .value_or(99);
  }
};

TEST_F(AcadProfileTest, AddsTheFolderUnlessAnEntryIsThatFolder) {
  const std::string z(1, '\0');
  // 4,096 letters and the terminating zero make 4,097 bytes, one more than the limit, so this
  // value must be left as it is.
  const std::string long_value(kAcadProfileValueLimitBytes, 'x');
  // "C:\Fonts2" and "C:\Fonts\Old" both begin with the folder without being it, so entries have to
  // be compared whole; a plain substring search would wrongly take the folder as listed.
  const struct {
    const char* profile;
    const char* acad;
    std::string front;  // after adding in front
    std::string back;   // after adding at the end (from the same start)
  } cases[] = {
      {"listed", "C:\\Fonts;D:\\Other", "1:C:\\Fonts;D:\\Other" + z, "1:C:\\Fonts;D:\\Other" + z},
      {"other case and separator", "d:\\x;c:\\FONTS\\", "1:d:\\x;c:\\FONTS\\" + z,
       "1:d:\\x;c:\\FONTS\\" + z},
      {"longer name", "C:\\Fonts2;C:\\Fonts\\Old", "2:C:\\Fonts;C:\\Fonts2;C:\\Fonts\\Old" + z,
       "2:C:\\Fonts2;C:\\Fonts\\Old;C:\\Fonts" + z},
      {"no value", nullptr, "(none)", "(none)"},
      {"too long to read whole", long_value.c_str(), "1:" + long_value + z, "1:" + long_value + z},
  };
  for (bool front : {true, false}) {
    SCOPED_TRACE(front ? "front" : "end");
    for (const auto& c : cases)
      SeedProfile(c.profile, c.acad);
    EXPECT_EQ(SetAcadProfileValue("R19.1", "ACAD-D001:804", "ACAD", "C:\\Fonts", front), 1);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.profile);
      EXPECT_EQ(Acad(c.profile), front ? c.front : c.back);
      // Holds for every row, also where the path list was missing, too long or already right.
      EXPECT_EQ(SdiMode(c.profile), 0u);
    }
    // Clears the round's profiles so that the other direction starts from newly made keys.
    ASSERT_TRUE(Make(reg::Hive::kCurrentUser, kProfiles).delete_tree("").ok());
  }
}

// R19.1 is installed on the machine, while R20.0 has only a user profile and must keep its path
// list. The non-ASCII profile name also has to pass through enumeration and opening unharmed.
TEST_F(AcadProfileTest, DriverTouchesOnlyInstalledProductsAndRegistersAfterDiscovery) {
  SeedInstall(true, "R19.1", "ACAD-D001:804", Folder("AutoCAD 2014"), "AutoCAD 2014");
  SeedProfile("<<未命名配置>>", "C:\\Support");
  const std::string other =
      "Software\\Autodesk\\AutoCAD\\R20.0\\ACAD-E001:804\\Profiles\\P\\General";
  ASSERT_TRUE(Make(reg::Hive::kCurrentUser, other).set_string("ACAD", "C:\\Support").ok());

  AddAcadProfilePath("C:\\Atelion\\Fonts", "ACAD");
  EXPECT_EQ(Acad("<<未命名配置>>"), "2:C:\\Atelion\\Fonts;C:\\Support" + std::string(1, '\0'));
  EXPECT_EQ(SdiMode("<<未命名配置>>"), 0u);
  EXPECT_EQ(reg::open_key(reg::Hive::kCurrentUser, other).value().query_string("ACAD").value(),
            "C:\\Support");

  RegisterCadPlugins();
  EXPECT_TRUE(
      reg::open_key(reg::Hive::kCurrentUser,
                    "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\AcadAtelion")
          .ok());
  UnregisterCadPlugins();
  EXPECT_FALSE(
      reg::open_key(reg::Hive::kCurrentUser,
                    "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\AcadAtelion")
          .ok());
}

// RegisterAcadApps alone would register this R19.1, since it looks only at the user's keys. The
// unchanged dump shows that the driver functions go by the machine's installations.
TEST_F(AcadProfileTest, WithNoAutoCadInstalledLoginWritesNothing) {
  SeedUserRelease("R19.1", "ACAD-D001:804");
  SeedProfile("P", "C:\\Support");
  const std::vector<std::string> before = DumpUserAutoCad();
  RegisterCadPlugins();
  AddAcadProfilePath("C:\\Atelion\\Fonts", "ACAD");
  UnregisterCadPlugins();
  EXPECT_EQ(DumpUserAutoCad(), before);
}

}  // namespace
