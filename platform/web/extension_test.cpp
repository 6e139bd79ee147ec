/*
 * Checks the text rewriting behind page extensions by comparing strings; no script is run. Sample
 * texts go through convert_extension_code directly, or through build_injected_script, which calls
 * it on its extensions and adds the bridge and the gate around the results. Both rewritten text
 * and refusals are covered.
 */
#include "platform/web/extension.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform::web {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ConvertExtensionCodeTest, NativeDeclarationsBecomeBridgeCalls) {
  // The second declaration mixes double blanks, a tab and blanks around its parentheses, which the
  // converter skips between the parts.
  const std::string code =
      "var sysMoudle;if (!sysMoudle)  sysMoudle = {};(function() {"
      "  sysMoudle.loginSys = function(loginInfo, appInfo) {    native function loginSys();"
      "    return loginSys(loginInfo, appInfo);  };"
      "  sysMoudle.IsTLChromeApp = function() {\n    native  function\tIsTLChromeApp ( ) ;\n"
      "    return IsTLChromeApp();  };})();";
  std::vector<std::string> natives;
  auto converted = convert_extension_code(code, "v8/sysMoudle", &natives);
  ASSERT_TRUE(converted.ok()) << converted.error().message;
  EXPECT_THAT(natives, ElementsAre("loginSys", "IsTLChromeApp"));
  EXPECT_THAT(converted.value(),
              HasSubstr("function loginSys() { return __atelionNative(\"v8/sysMoudle\", "
                        "\"loginSys\", arguments); }"));
  // Holds although the bridge's global is in the output: __atelionNative has a capital N and the
  // match is case-sensitive.
  EXPECT_THAT(converted.value(), ::testing::Not(HasSubstr("native")));
  // The rest of the text stands as written.
  EXPECT_THAT(converted.value(), HasSubstr("return loginSys(loginInfo, appInfo);"));
  EXPECT_EQ(converted.value().rfind("var sysMoudle;if (!sysMoudle)  sysMoudle = {};", 0), 0u);
}

TEST(ConvertExtensionCodeTest, TextWithoutNativeDeclarationIsRefused) {
  std::vector<std::string> natives;
  // In turn: no keyword, no blank after it, a parameter between the parentheses, and a name
  // character right before it.
  for (const char* code :
       {"var a = 1;", "nativefunction x();", "native function x(a);", "mynative function x();"}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(convert_extension_code(code, "v8/x", &natives).ok());
  }
}

TEST(BuildInjectedScriptTest, GlobalsAndGateAround) {
  Extension e;
  e.name = "v8/FileClient";
  e.code =
      "var FileClient = {}; (function(){ FileClient.FileRename = function(a, b, c) {"
      " native function FileRename(); return FileRename(a, b, c); }; })();";
  e.globals = {"FileRename"};
  auto script = build_injected_script({e});
  ASSERT_TRUE(script.ok());
  EXPECT_THAT(script.value(), HasSubstr("if (typeof window.__atelionNative === 'function') {"));
  EXPECT_THAT(script.value(), HasSubstr("window[\"FileRename\"] = function"));
  EXPECT_THAT(script.value(), HasSubstr(std::string(kBridgeUrl)));
  // One extension that cannot be converted fails the whole script.
  e.code = "no natives here";
  EXPECT_FALSE(build_injected_script({e}).ok());
}

}  // namespace
}  // namespace platform::web
