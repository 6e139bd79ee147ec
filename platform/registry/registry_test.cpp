/*
 * Runs the registry calls against real hive files in a scratch folder. The fixture points the
 * environment at a fresh machine root and user for each test, and the helpers make keys, list
 * names and turn results into plain error codes. The tests cover stored types and sizes, name
 * case, enumeration order, deletion and error codes, then the 32-bit and 64-bit views, separate
 * users and a damaged file. Bitness and environment belong to the whole process, so TearDown has
 * to put them back before the next test.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/test_folder.h"
#include "platform/registry/hive.h"
#include "testkit/file_bytes.h"

namespace platform::registry {
namespace {

// Each test gets its own machine root and user, and a 64-bit process on 64-bit Windows.
class RegistryTest : public ::testing::Test {
 protected:
  // Must come before the first registry call of a test, because the hive paths depend on both
  // variables.
  void SetUp() override {
    root_ = folder_.path();
    setenv("ATELION_ROOT", root_.c_str(), 1);
    setenv("ATELION_USER", "alice", 1);
  }
  // Runs also when an ASSERT ends a test early. Without it, a test that stopped as a 32-bit
  // process would leave its views to the tests after it.
  void TearDown() override {
    set_system_bitness(Bitness::k64);
    set_process_bitness(Bitness::k64);
    unsetenv("ATELION_ROOT");
    unsetenv("ATELION_USER");
  }

  // Uses EXPECT because ASSERT cannot return from a function with a result. After a failure the
  // caller gets a closed Key, whose calls fail with kErrorInvalidParameter instead of reading an
  // empty result.
  static Key make(Hive hive, std::string_view path, uint32_t access = kKeyAllAccess) {
    Result<Key> key = create_key(hive, path, access);
    EXPECT_TRUE(key.ok()) << key.error().message;
    return key.ok() ? std::move(key).value() : Key();
  }

  // Counts up until the first error, so it cannot loop forever. An error other than the end of the
  // list is reported as a test failure and not taken for a short list.
  static std::vector<std::string> subkeys(const Key& key) {
    std::vector<std::string> names;
    for (uint32_t i = 0;; ++i) {
      Result<std::string> name = key.enum_key(i);
      if (!name.ok()) {
        EXPECT_EQ(name.error().code, kErrorNoMoreItems);
        return names;
      }
      names.push_back(name.value());
    }
  }

  // Goes through enum_value in the same way; the names come in the order in which the values were
  // first set.
  static std::vector<std::string> value_names(const Key& key) {
    std::vector<std::string> names;
    for (uint32_t i = 0;; ++i) {
      Result<NamedValue> named = key.enum_value(i);
      if (!named.ok()) {
        EXPECT_EQ(named.error().code, kErrorNoMoreItems);
        return names;
      }
      names.push_back(named.value().name);
    }
  }

  // Built anew with the fixture object for each test, and destroyed only after TearDown.
  platform::fs::ScratchFolder folder_{"registry-test"};
  std::filesystem::path root_;
};

// Turns success into 0, so that a table or a single EXPECT_EQ can compare outcomes as numbers.
template <class T>
int error_of(const Result<T>& result) {
  return result.ok() ? 0 : result.error().code;
}

TEST_F(RegistryTest, StoresEveryValueTypeAndReadsItBackFromAnotherHandle) {
  {
    // This handle is gone at the end of the block. What the second handle reads below can only
    // have come through the hive file.
    Key key = make(Hive::kCurrentUser, "Software\\Halcyra\\Atelion\\Options");
    ASSERT_TRUE(key.set_string("AppPath", "C:\\Program Files (x86)\\Atelion\\").ok());
    ASSERT_TRUE(key.set_string("Path", "%TEMP%\\图纸", ValueType::kExpandSz).ok());
    // The top bit is set and all four bytes differ, so a wrong byte order or a signed shift would
    // show.
    ASSERT_TRUE(key.set_dword("LOADCTRLS", 0xA1B2C3D4).ok());
    const uint8_t bytes[] = {0, 1, 0xFF, 8};
    ASSERT_TRUE(key.set_binary("DefaultConnectionSettings", bytes).ok());
    ASSERT_TRUE(key.set_multi_string("List", {"one", "二"}).ok());
    ASSERT_TRUE(key.set_string("Empty", "").ok());
  }
  Result<Key> opened = open_key(Hive::kCurrentUser, "Software\\Halcyra\\Atelion\\Options");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  const Key& key = opened.value();
  EXPECT_EQ(key.query_string("AppPath").value(), "C:\\Program Files (x86)\\Atelion\\");
  EXPECT_EQ(key.query_string("Path").value(), "%TEMP%\\图纸");
  EXPECT_EQ(key.query_dword("LOADCTRLS").value(), 0xA1B2C3D4u);
  EXPECT_EQ(key.query_value("DefaultConnectionSettings").value(),
            (Value{ValueType::kBinary, {0, 1, 0xFF, 8}}));
  EXPECT_EQ(key.query_multi_string("List").value(), (std::vector<std::string>{"one", "二"}));
  EXPECT_EQ(key.query_string("Empty").value(), "");

  // Sizes count the UTF-8 bytes and the terminating zero, as the limits of the callers do.
  const struct {
    const char* name;
    ValueType type;
    // "Path" is 6 bytes for %TEMP%, 1 for the back-slash, 3 for each of the two Chinese characters
    // and 1 zero: 14. "List" is 3 + 1, 3 + 1 and the closing zero: 9.
    uint32_t size_bytes;
  } infos[] = {{"Path", ValueType::kExpandSz, 14},
               {"LOADCTRLS", ValueType::kDword, 4},
               {"DefaultConnectionSettings", ValueType::kBinary, 4},
               {"List", ValueType::kMultiSz, 9},
               {"Empty", ValueType::kSz, 1}};
  for (const auto& info : infos) {
    SCOPED_TRACE(info.name);
    Result<ValueInfo> got = key.value_info(info.name);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value().type, info.type);
    EXPECT_EQ(got.value().size_bytes, info.size_bytes);
  }
  // These numbers stand in the hive files. If one of them changed, values already stored would be
  // read with another type.
  EXPECT_EQ(static_cast<uint32_t>(ValueType::kSz), 1u);
  EXPECT_EQ(static_cast<uint32_t>(ValueType::kExpandSz), 2u);
  EXPECT_EQ(static_cast<uint32_t>(ValueType::kBinary), 3u);
  EXPECT_EQ(static_cast<uint32_t>(ValueType::kDword), 4u);
  EXPECT_EQ(static_cast<uint32_t>(ValueType::kMultiSz), 7u);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseTheyWereMadeWith) {
  Key key = make(Hive::kCurrentUser, "Software\\Halcyra\\Atelion");
  ASSERT_TRUE(key.set_string("AppPath", "one").ok());
  ASSERT_TRUE(key.set_string("Other", "x").ok());
  // Replaces the first value under another spelling. The list below must still show "AppPath" in
  // first place and no third entry.
  ASSERT_TRUE(key.set_string("APPPATH", "two").ok());
  // Differs in case from the stored path and ends in the one trailing separator that is allowed.
  Result<Key> again = open_key(Hive::kCurrentUser, "SOFTWARE\\halcyra\\ATELION\\");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value().query_string("apppath").value(), "two");
  EXPECT_EQ(value_names(again.value()), (std::vector<std::string>{"AppPath", "Other"}));
  // The parents exist in another case and must be found, not made a second time; otherwise
  // Software would list two subkeys below.
  ASSERT_TRUE(make(Hive::kCurrentUser, "software\\HALCYRA\\atelion\\Recent").is_open());
  EXPECT_EQ(subkeys(Key::root(Hive::kCurrentUser).open("Software").value()),
            (std::vector<std::string>{"Halcyra"}));
}

TEST_F(RegistryTest, DefaultValueHasTheEmptyName) {
  // Nothing is stored yet, so Software\Classes is in no file. The open succeeds because the
  // location is the predefined key itself and is not looked up.
  EXPECT_TRUE(open_key(Hive::kClassesRoot, "").ok()) << "HKCR exists on a fresh machine";
  Key key = make(Hive::kClassesRoot, "AcroExch.Document\\Shell\\Open\\Command");
  ASSERT_TRUE(key.set_string("", "\"C:\\Acrobat\\AcroRd32.exe\" \"%1\"").ok());
  Result<Key> read = open_key(Hive::kClassesRoot, "AcroExch.Document\\Shell\\Open\\Command");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().query_string("").value(), "\"C:\\Acrobat\\AcroRd32.exe\" \"%1\"");
  // The default value is an ordinary entry in the enumeration: set first, it has index 0 and an
  // empty name.
  Result<NamedValue> first = read.value().enum_value(0);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value().name, "");
}

TEST_F(RegistryTest, TooSmallLimitAnswersMoreDataWithTheSizeNeeded) {
  Key key = make(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804");
  ASSERT_TRUE(key.set_string("AcadLocation", "C:\\AutoCAD 2014").ok());  // 15 bytes and a zero
  // 15 bytes would hold the text but not its zero, and the limit counts both.
  Result<Value> cut = key.query_value("AcadLocation", 15);
  ASSERT_EQ(error_of(cut), kErrorMoreData);
  EXPECT_NE(cut.error().message.find("needs 16 bytes"), std::string::npos) << cut.error().message;
  EXPECT_EQ(key.value_info("AcadLocation").value().size_bytes, 16u);
  EXPECT_EQ(error_of(key.query_string("AcadLocation", 15)), kErrorMoreData);
  EXPECT_EQ(key.query_string("AcadLocation", 16).value(), "C:\\AutoCAD 2014");
  EXPECT_EQ(key.query_value("AcadLocation", 16).value().data.size(), 16u);
  // A limit of 0 is an ordinary limit that is too small, not a way to ask for the size; value_info
  // does that.
  EXPECT_EQ(error_of(key.query_value("AcadLocation", 0)), kErrorMoreData);

  // A text stored without its zero (RegSetValueEx counted it short) reads whole.
  ASSERT_TRUE(key.set_value("Raw", Value{ValueType::kSz, {'a', 'b'}}).ok());
  // Two bytes are stored and the limit of 2 is met exactly: no room for a missing zero is asked
  // for.
  EXPECT_EQ(key.query_string("Raw", 2).value(), "ab");
}

TEST_F(RegistryTest, EnumeratesSubkeysByNameAndValuesInTheOrderSet) {
  Key key = make(Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD");
  // Made out of order and with one lower-case name. Sorting by plain bytes would put "r18.0" after
  // all the upper-case names instead of between R17.2 and R19.1.
  for (const char* release : {"R19.1", "r18.0", "R20.0", "R17.2"}) {
    ASSERT_TRUE(key.create(release).ok());
  }
  EXPECT_EQ(subkeys(key), (std::vector<std::string>{"R17.2", "r18.0", "R19.1", "R20.0"}));
  for (const char* name : {"zeta", "Alpha", "mid"})
    ASSERT_TRUE(key.set_dword(name, 1).ok());
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
  // Found under another case. The values after it move up by one, so index 1 below is "mid", which
  // had index 2 before.
  ASSERT_TRUE(key.delete_value("ALPHA").ok());
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"zeta", "mid"}));
  Result<NamedValue> second = key.enum_value(1);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().value, (Value{ValueType::kDword, {1, 0, 0, 0}}));
  // Four subkeys have the indexes 0 to 3 and two values 0 and 1, so both calls ask for the first
  // index past the end.
  EXPECT_EQ(error_of(key.enum_key(4)), kErrorNoMoreItems);
  EXPECT_EQ(error_of(key.enum_value(2)), kErrorNoMoreItems);
}

TEST_F(RegistryTest, DeletesKeysOnlyWithoutSubkeysAndTreesWhole) {
  Key apps =
      make(Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Applications");
  Key atelion =
      make(Hive::kCurrentUser,
           "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Applications\\AcadAtelion");
  ASSERT_TRUE(atelion.set_string("LOADER", "C:\\Atelion\\Acorel2013-x64.arx").ok());
  // Makes AcadSolvane as the missing parent of Deeper, which gives the next step a key that has a
  // subkey.
  ASSERT_TRUE(apps.create("AcadSolvane\\Deeper").ok());

  // Refused while Deeper exists. Once Deeper is deleted, the same key goes, found by its name in
  // lower case.
  EXPECT_EQ(error_of(apps.delete_key("AcadSolvane")), kErrorAccessDenied);
  EXPECT_TRUE(apps.delete_key("AcadSolvane\\Deeper").ok());
  EXPECT_TRUE(apps.delete_key("acadsolvane").ok());
  EXPECT_TRUE(apps.delete_key("AcadAtelion").ok());
  EXPECT_EQ(error_of(apps.delete_key("AcadAtelion")), kErrorFileNotFound);
  // The handle is still open but holds only a path, so each use finds out that the key is gone.
  EXPECT_EQ(error_of(atelion.query_string("LOADER")), kErrorKeyDeleted);
  EXPECT_EQ(error_of(atelion.set_dword("LOADCTRLS", 2)), kErrorKeyDeleted);
  // Must not bring AcadAtelion back as a parent of Child; the empty list below confirms that.
  EXPECT_EQ(error_of(atelion.create("Child")), kErrorKeyDeleted);
  EXPECT_EQ(subkeys(apps), std::vector<std::string>{});

  Key release = make(Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\R19.1");
  ASSERT_TRUE(release.set_string("CurVer", "ACAD-D001:804").ok());
  Key autocad = make(Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD");
  // Empties the key but keeps it, so the same handle can make new subkeys a few lines further on.
  ASSERT_TRUE(autocad.delete_tree("").ok());
  EXPECT_TRUE(open_key(Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD").ok());
  EXPECT_EQ(error_of(open_key(Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\R19.1")),
            kErrorFileNotFound);
  ASSERT_TRUE(autocad.create("R20.0\\X\\Y").ok());
  // With a name, the key itself goes along with its subkeys, while its parent Software stays.
  ASSERT_TRUE(Key::root(Hive::kCurrentUser).delete_tree("Software\\Autodesk").ok());
  EXPECT_EQ(error_of(open_key(Hive::kCurrentUser, "Software\\Autodesk")), kErrorFileNotFound);
  EXPECT_TRUE(open_key(Hive::kCurrentUser, "Software").ok());
}

TEST_F(RegistryTest, FailuresGiveTheWindowsErrorCodes) {
  Key writable = make(Hive::kCurrentUser, "Software\\Halcyra\\Atelion");
  ASSERT_TRUE(writable.set_string("Name", "v").ok());
  ASSERT_TRUE(writable.set_dword("Number", 3).ok());
  Key read_only = open_key(Hive::kCurrentUser, "Software\\Halcyra\\Atelion", kKeyRead).value();
  // Has the right to query but not to enumerate subkeys, for the case that calls enum_key.
  Key query_only = open_key(Hive::kCurrentUser, "Software\\Halcyra", kKeyQueryValue).value();
  Key closed;
  // The calls run while the table is being filled, in the order written; the loop afterwards only
  // compares the codes. They share one key, and each is meant to fail without changing it for the
  // next.
  const struct {
    const char* name;
    int code;
    int expected;
  } cases[] = {
      {"open a missing key", error_of(open_key(Hive::kCurrentUser, "Software\\Nothing")),
       kErrorFileNotFound},
      {"query a missing value", error_of(writable.query_string("Nothing")), kErrorFileNotFound},
      {"delete a missing value", error_of(writable.delete_value("Nothing")), kErrorFileNotFound},
      {"DWORD query of a text", error_of(writable.query_dword("Name")), kErrorUnsupportedType},
      {"text query of a DWORD", error_of(writable.query_string("Number")), kErrorUnsupportedType},
      {"both view flags",
       error_of(
           open_key(Hive::kLocalMachine, "Software", kKeyRead | kKeyWow64_32Key | kKeyWow64_64Key)),
       kErrorInvalidParameter},
      {"empty name inside a path", error_of(open_key(Hive::kCurrentUser, "Software\\\\Halcyra")),
       kErrorInvalidParameter},
      {"leading separator", error_of(open_key(Hive::kCurrentUser, "\\Software")),
       kErrorInvalidParameter},
      {"zero in a value name", error_of(writable.set_dword(std::string_view("a\0b", 3), 1)),
       kErrorInvalidParameter},
      {"empty text in a list", error_of(writable.set_multi_string("L", {"a", "", "b"})),
       kErrorInvalidParameter},
      {"set through a read handle", error_of(read_only.set_string("Name", "w")),
       kErrorAccessDenied},
      {"delete through a read handle", error_of(read_only.delete_value("Name")),
       kErrorAccessDenied},
      {"create through a read handle", error_of(read_only.create("New")), kErrorAccessDenied},
      {"enumerate without the right", error_of(query_only.enum_key(0)), kErrorAccessDenied},
      {"call on a closed key", error_of(closed.query_string("Name")), kErrorInvalidParameter},
      {"delete_key without a name", error_of(writable.delete_key("")), kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, c.expected);
  }
  // Opening through create needs the create right only when the key is missing.
  EXPECT_TRUE(read_only.create("").ok());
}

constexpr std::string_view kProductKey = "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804";

// Puts the value, a missing value and a failed open into one string, so that the table below can
// expect any of them and a failure prints what was found.
std::string location_of(Hive hive, std::string_view path, uint32_t access = kKeyRead) {
  Result<Key> key = open_key(hive, path, access);
  if (!key.ok())
    return "error " + std::to_string(key.error().code);
  return key.value().query_string("AcadLocation").value_or("(none)");
}

TEST_F(RegistryTest, BothViewsFromAThirtyTwoAndASixtyFourBitProcess) {
  // Bitness is a setting of the test process, so one program can play both kinds of caller against
  // the same hive files.
  set_process_bitness(Bitness::k32);
  // No view flag: a 32-bit process lands under Software\Wow6432Node. The next call uses the same
  // path with the 64-bit flag and lands under Software itself, so the two values do not overwrite
  // each other.
  ASSERT_TRUE(
      make(Hive::kLocalMachine, kProductKey).set_string("AcadLocation", "C:\\AutoCAD32").ok());
  ASSERT_TRUE(make(Hive::kLocalMachine, kProductKey, kKeyAllAccess | kKeyWow64_64Key)
                  .set_string("AcadLocation", "C:\\AutoCAD64")
                  .ok());
  ASSERT_TRUE(make(Hive::kCurrentUser, "Software\\Halcyra\\Atelion").set_string("From", "32").ok());
  ASSERT_TRUE(
      make(Hive::kClassesRoot, "CLSID\\{C1}\\InprocServer32").set_string("", "x86.ocx").ok());
  ASSERT_TRUE(make(Hive::kClassesRoot, ".dwg").set_string("", "AutoCAD.Drawing").ok());

  // The stored place of the 32-bit key, written out. A 64-bit process reaches it by this name
  // without any view flag.
  const std::string wow = "Software\\Wow6432Node\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804";
  const struct {
    Bitness process;
    Hive hive;
    std::string path;
    uint32_t access;
    std::string expected;
  } reads[] = {
      {Bitness::k32, Hive::kLocalMachine, std::string(kProductKey), kKeyRead, "C:\\AutoCAD32"},
      {Bitness::k32, Hive::kLocalMachine, std::string(kProductKey), kKeyRead | kKeyWow64_64Key,
       "C:\\AutoCAD64"},
      {Bitness::k32, Hive::kLocalMachine, std::string(kProductKey), kKeyRead | kKeyWow64_32Key,
       "C:\\AutoCAD32"},
      {Bitness::k64, Hive::kLocalMachine, std::string(kProductKey), kKeyRead, "C:\\AutoCAD64"},
      {Bitness::k64, Hive::kLocalMachine, std::string(kProductKey), kKeyRead | kKeyWow64_32Key,
       "C:\\AutoCAD32"},
      {Bitness::k64, Hive::kLocalMachine, wow, kKeyRead, "C:\\AutoCAD32"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.path + (r.process == Bitness::k32 ? " from 32-bit" : " from 64-bit") +
                 " access " + std::to_string(r.access));
    // Each row sets the bitness before it opens the key, because the view is chosen at the open
    // and not when the value is read.
    set_process_bitness(r.process);
    EXPECT_EQ(location_of(r.hive, r.path, r.access), r.expected);
  }

  set_process_bitness(Bitness::k64);
  // HKCU\Software is not split: what the 32-bit process wrote is found at the same path.
  EXPECT_EQ(open_key(Hive::kCurrentUser, "Software\\Halcyra\\Atelion")
                .value()
                .query_string("From")
                .value(),
            "32");
  // CLSID is split, and it was written by a 32-bit process. The plain 64-bit open misses it; the
  // view flag and the spelled-out Wow6432Node path both find it.
  EXPECT_EQ(error_of(open_key(Hive::kClassesRoot, "CLSID\\{C1}")), kErrorFileNotFound);
  EXPECT_TRUE(open_key(Hive::kClassesRoot, "CLSID\\{C1}", kKeyRead | kKeyWow64_32Key).ok());
  EXPECT_TRUE(open_key(Hive::kClassesRoot, "Wow6432Node\\CLSID\\{C1}\\InprocServer32").ok());
  // File extensions are shared by both views, unlike CLSID, so no flag is needed here.
  EXPECT_EQ(open_key(Hive::kClassesRoot, ".dwg").value().query_string("").value(),
            "AutoCAD.Drawing");
  // The same key by its HKLM path, since HKCR is a part of that hive.
  EXPECT_EQ(
      open_key(Hive::kLocalMachine, "Software\\Classes\\.dwg").value().query_string("").value(),
      "AutoCAD.Drawing");
  Result<Key> classes = open_key(Hive::kClassesRoot, "");
  ASSERT_TRUE(classes.ok()) << classes.error().message;
  // No CLSID beside Wow6432Node: the 32-bit write made it only below that key.
  EXPECT_EQ(subkeys(classes.value()), (std::vector<std::string>{".dwg", "Wow6432Node"}));
}

TEST_F(RegistryTest, AHandleDoesNotRememberTheViewItWasOpenedIn) {
  set_process_bitness(Bitness::k32);
  Key native = make(Hive::kLocalMachine, "Software", kKeyAllAccess | kKeyWow64_64Key);
  EXPECT_EQ(native.path_text(), "HKEY_LOCAL_MACHINE\\Software");
  // The parent was opened with the 64-bit flag, but this call gives none, so the 32-bit process's
  // own view applies and the child goes under Wow6432Node.
  Key child32 = native.create("Autodesk\\AutoCAD").value();
  EXPECT_EQ(child32.path_text(), "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Autodesk\\AutoCAD");
  Key child64 = native.create("Autodesk\\AutoCAD", kKeyAllAccess | kKeyWow64_64Key).value();
  EXPECT_EQ(child64.path_text(), "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD");

  // Deleting follows the view of the call too.
  ASSERT_TRUE(native.delete_key("Autodesk\\AutoCAD", kKeyWow64_64Key).ok());
  // Only the 64-bit key was deleted. The open without a flag just below still finds the 32-bit
  // one.
  EXPECT_EQ(error_of(open_key(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD", kKeyWow64_64Key)),
            kErrorFileNotFound);
  EXPECT_TRUE(open_key(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD").ok());
}

TEST_F(RegistryTest, TwoPassDiscoveryFindsTheReleasesOfEachView) {
  set_process_bitness(Bitness::k32);
  for (const char* release : {"R19.1", "R20.0"}) {
    ASSERT_TRUE(make(Hive::kLocalMachine, std::string("Software\\Autodesk\\AutoCAD\\") + release,
                     kKeyAllAccess | kKeyWow64_64Key)
                    .is_open());
  }
  // Without the flag this release goes to the 32-bit view, so each pass below must find only its
  // own releases.
  ASSERT_TRUE(make(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD\\R17.2").is_open());
  Key pass1 =
      open_key(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD", kKeyRead | kKeyWow64_64Key)
          .value();
  Key pass2 = open_key(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD", kKeyRead).value();
  EXPECT_EQ(subkeys(pass1), (std::vector<std::string>{"R19.1", "R20.0"}));
  EXPECT_EQ(subkeys(pass2), (std::vector<std::string>{"R17.2"}));
  // On 32-bit Windows there is one view, whatever the flags say.
  set_system_bitness(Bitness::k32);
  // Without views the path is taken as written, Software\Autodesk\AutoCAD, where the first two
  // releases are stored. R17.2 is still in the file, but under Wow6432Node.
  EXPECT_EQ(subkeys(open_key(Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD",
                             kKeyRead | kKeyWow64_64Key)
                        .value()),
            (std::vector<std::string>{"R19.1", "R20.0"}));
}

TEST_F(RegistryTest, EachUserHasHisOwnCurrentUserHive) {
  ASSERT_TRUE(
      make(Hive::kCurrentUser, "Software\\Halcyra\\Atelion").set_string("User", "alice").ok());
  ASSERT_TRUE(make(Hive::kLocalMachine, "Software\\Shared").set_dword("One", 1).ok());
  // Takes effect at once, even in the middle of a test, because the path of the hive file is
  // worked out for each call.
  setenv("ATELION_USER", "bob", 1);
  EXPECT_EQ(error_of(open_key(Hive::kCurrentUser, "Software\\Halcyra\\Atelion")),
            kErrorFileNotFound);
  // HKLM belongs to the machine and not to a user, so bob sees the key that alice made.
  EXPECT_TRUE(open_key(Hive::kLocalMachine, "Software\\Shared").ok());
  setenv("ATELION_USER", "alice", 1);
  EXPECT_EQ(open_key(Hive::kCurrentUser, "Software\\Halcyra\\Atelion")
                .value()
                .query_string("User")
                .value(),
            "alice");
}

TEST_F(RegistryTest, DamagedHiveFileFailsEveryCallAndIsNotOverwritten) {
  ASSERT_TRUE(make(Hive::kLocalMachine, "Software\\A").set_dword("One", 1).ok());
  const std::filesystem::path file = hive_file(Hive::kLocalMachine);
  const std::string whole = testkit::ReadFileBytes(file);
  // Half of the text has lost the closing "end" line, so the parser must refuse it wherever the
  // cut falls.
  const std::string damaged = whole.substr(0, whole.size() / 2);
  // The temporary stream is closed at the end of this statement, so the damaged bytes are in the
  // file before the next call reads it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

  EXPECT_EQ(error_of(open_key(Hive::kLocalMachine, "Software\\A")), kErrorRegistryCorrupt);
  // Fails at the first load, before any change is tried. The set_dword after it reaches
  // update_hive, which must stop at the unreadable file too.
  EXPECT_EQ(error_of(Key::root(Hive::kLocalMachine).create("Software\\B")), kErrorRegistryCorrupt);
  EXPECT_EQ(error_of(Key::root(Hive::kLocalMachine).set_dword("Two", 2)), kErrorRegistryCorrupt);
  // Had a writer taken the damaged file for an empty hive, it would have replaced what is left of
  // the data with a nearly empty tree.
  EXPECT_EQ(testkit::ReadFileBytes(file), damaged);
}

}  // namespace
}  // namespace platform::registry
