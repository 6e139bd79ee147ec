// libFuzzer entry for the directory CSV reader (scripts/fuzz builds it with clang).
#include "cadplugin/tools/dwg_dir/fuzz/dwg_dir_csv_check.h"
#include "testkit/fuzz_target.h"

ATELION_FUZZ_TARGET(dwg_dir_fuzz::CheckDirectoryCsv)
