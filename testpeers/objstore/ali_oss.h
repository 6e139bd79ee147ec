// The npm package ali-oss, the independent signer that the object-storage tests compare
// with. It is installed into testpeers/objstore/node_modules from the committed lock file;
// when it is missing, the first test that needs it runs `npm ci` there once.
// Thread: the test's.
#pragma once

#include <filesystem>
#include <string>

namespace testing_objstore {

// `npm ci` may take this long before the tests give up and skip.
inline constexpr int kNpmInstallTimeoutS = 300;

// The folder that holds package.json, the lock file and crosscheck.js.
std::filesystem::path ali_oss_folder();

// True when node and ali-oss can be used; otherwise false with the reason in `why`.
bool ensure_ali_oss(std::string& why);

// Runs crosscheck.js on the JSON file `input`; true with its output in `output`.
bool run_crosscheck(const std::filesystem::path& input, std::string& output, std::string& why);

}  // namespace testing_objstore
