// The platform reference table a drawing carries: for each reference that came through
// the platform, the file id and version it came from. Stored in the named-objects
// dictionary as the dictionary "TLDCXREF" holding the xrecord "TLDCXREFINFO", whose data
// is the entries one after the other, four values each: id (70), version (70), flag (70,
// 0 or 1 when marked), block name (1). Nothing else is in the chain.
//
// A value that does not fit 16 bits is written as group 90 rather than cut (the readers
// take 70 or 90; values that fit stay 70). A chain that is not in groups of four of these
// codes is read up to its first broken entry. Every write replaces the "TLDCXREF"
// dictionary by a new one.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/host/host_api.h"

inline constexpr const char* kXrefTableDictionary = "TLDCXREF";
inline constexpr const char* kXrefTableRecord = "TLDCXREFINFO";

// The table in memory: four parallel arrays. Readers append to them.
struct CXrefInfo {
  std::vector<std::int32_t> ids;
  std::vector<std::int32_t> versions;
  std::vector<std::int32_t> flags;
  std::vector<std::string> names;

  size_t size() const { return ids.size(); }
  void Append(std::int32_t id, std::int32_t version, std::int32_t flag, std::string name);
};

// 1 when "TLDCXREF" exists (its entries appended; none when the xrecord is missing), 0
// when it does not.
int ReadXrefInfo(const platform::cad::Database& db, CXrefInfo& out);
// The same for a drawing file that is not open; false, told on the command line, when the
// file cannot be read.
bool ReadDwgXrefInfo(platform::cad::Host& host, const std::filesystem::path& path, CXrefInfo& out);
// Keeps the entries whose reference block exists, rewrites the table with them and
// appends them to `out`.
int SyncXrefInfo(platform::cad::Database& db, CXrefInfo& out);
// Updates the first entry of that name (exact) or appends one; flag 0.
int AddXrefInfo(platform::cad::Database& db, std::string_view name, std::int32_t fileId,
                std::int32_t version);
// AddXrefInfo, then the given entries whose names the table does not hold yet.
int MergeXrefInfo(platform::cad::Database& db, const CXrefInfo& nested, std::string_view name,
                  std::int32_t fileId, std::int32_t version);
// Flags every entry of that id and version; rewrites also when none matched.
int MarkXrefInfo(platform::cad::Database& db, std::int32_t fileId, std::int32_t version);
// Sets flagged[id] = 1 for each flagged entry and rewrites one entry per id, flag 0, in
// the order the ids first appear.
int ResetXrefInfoFlags(platform::cad::Database& db, std::map<std::int32_t, std::int32_t>& flagged);

// The chain of a table, and a table read from a chain (up to a broken entry).
std::vector<platform::cad::dxf::Tag> XrefInfoToChain(const CXrefInfo& info);
CXrefInfo XrefInfoFromChain(const std::vector<platform::cad::dxf::Tag>& chain);
// Replaces the table of the drawing; 0 when the dictionary or xrecord cannot be made.
int WriteXrefInfo(platform::cad::Database& db, const CXrefInfo& info);
