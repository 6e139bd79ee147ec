// The compare engine: the state of one comparison of two drawing files and the user's
// options. A comparison reads both drawings into side databases and files their model-space
// entities by kind and handle (ReadDrawings), compares kind by kind the entities that carry
// the same handle (CompareAll) and leaves three lists of handle texts for the difference
// commands.
//
// The host interface passed at construction must outlive the engine. Side databases belong
// to the engine; records and styles point into them and are dropped before they go.
// Thread: the CAD host's UI thread, inside a command.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compare/engine/compare_settings.h"
#include "compare/engine/entity_kinds.h"
#include "compare/engine/handle_record_map.h"

namespace platform::cad {
class Database;
class Entity;
class TextStyleTableRecord;
}  // namespace platform::cad

class CCompareHost;

// Each result list takes handles while it holds this many or fewer, so it ends with at most
// one more (1001); once a list is past it, later buckets are not compared.
inline constexpr size_t kMaxListedBeforeCap = 1000;

// The compare progress meter: its maximum (set while drawing 1 is read) and its position.
extern int ProgressTotal;
extern int ProgressPos;

// Ends the open of a filed text style.
void CloseStyle(const platform::cad::TextStyleTableRecord* style);

class EntityTypeBucket {
 public:
  // Files the record for drawing 1 (nDrawing == 1) or drawing 2; a handle already filed
  // keeps its first record (the newcomer's entity is closed once the map is sorted).
  void AddRecord(std::string handle, const DiffEntityRecord& record, int nDrawing);

  HandleRecordMap m_records1;
  HandleRecordMap m_records2;
  CompareSettings m_settings;
};

using StyleMap = std::map<std::string, const platform::cad::TextStyleTableRecord*>;

class CCompareEngine {
 public:
  explicit CCompareEngine(CCompareHost& host);
  ~CCompareEngine();
  CCompareEngine(const CCompareEngine&) = delete;
  CCompareEngine& operator=(const CCompareEngine&) = delete;

  // Before a new comparison: empties the records, styles, style pairs and result lists and
  // deletes the side databases; paths, settings, colours and m_nCurrent stay.
  void Reset();

  // --- Reading (compare_reader.cpp) ---
  // 1 when both drawings were read into side databases and filed, else 0 (messages printed;
  // nothing stays filed).
  int ReadDrawings();
  // Reads m_strPath1 into m_pDb1 (nDrawing == 1) or m_strPath2 into m_pDb2.
  int ReadDrawing(int nDrawing);

  // --- Comparing (compare_driver.cpp) ---
  // Stores the paths, refuses drawings open in the editor, reads, compares and asks whether
  // to open the drawings; 1 on Yes, else 0.
  int Compare(const std::string& path1, const std::string& path2);
  int CompareAll();
  void CompareTextStyles();
  void CompareType(EntityTypeBucket& bucket, std::vector<std::string>& onlyIn2,
                   std::vector<std::string>& changed, std::vector<std::string>& onlyIn1);

  // Sends the mark commands into the open drawing `path` (model space, recolouring,
  // regeneration), each led by character 3 to cancel what runs there; false when the
  // drawing is not open (nothing sent).
  bool SendMarkCommands(const std::string& path);

  // --- Showing the differences (difference_view.cpp) ---
  // In the current compared drawing (the working database is drawing 1's or 2's, or
  // both's): highlights the drawing's own "only in" list, then the changed entities.
  void MarkDifferences();
  // In the current compared drawing, in memory only: every layer gets the same-colour,
  // the changed entities the changed-colour and the drawing's "only in" list its colour,
  // sub-entities included. Entities that cannot be opened for write are skipped.
  void ApplyColors();
  // Prints the entity's properties in drawing nDrawing and zooms that drawing to it
  // (without activating it); false when the drawing is not open. An entity without
  // extents is printed only.
  bool ShowDifference(int nDrawing, const std::string& handle);
  // The next (previous) difference of changed, only in 1, only in 2, wrapping around;
  // false when there are none (nothing happens then).
  bool NextDifference();
  bool PreviousDifference();

  // True when the last comparison left a difference out because a list had reached its cap:
  // a handle not listed, or a bucket with entities not compared.
  bool ListsTruncated() const { return m_bListsTruncated; }

  std::string m_strPath1;
  std::string m_strPath2;
  std::array<EntityTypeBucket, kBucketCount> m_buckets;
  StyleMap m_styles1;
  StyleMap m_styles2;
  std::vector<std::string> m_onlyIn2;
  std::vector<std::string> m_changed;
  std::vector<std::string> m_onlyIn1;
  CompareSettings m_settings;
  std::unique_ptr<platform::cad::Database> m_pDb1;
  std::unique_ptr<platform::cad::Database> m_pDb2;
  CompareColors m_colors;
  // Navigation index into the result lists; -1 until a difference is shown.
  int m_nCurrent = -1;

 private:
  // Shows the difference at m_nCurrent.
  void ShowCurrent();
  // ShowDifference; with skipZoomEnd a ZOOM sent raises the editor reactor's skip counter.
  bool ShowDifference(int nDrawing, const std::string& handle, bool skipZoomEnd);
  // Which compared drawings the working database is: bit 1 drawing 1, bit 2 drawing 2.
  int CurrentDrawings() const;
  // Drops every record and style filed from one drawing (they point into its database).
  void DropFiled(int nDrawing);

  CCompareHost& m_host;
  // Set by CompareType when it leaves something out; cleared as a comparison starts.
  bool m_bListsTruncated = false;
};

// 1 when the two records' entities are equal: common properties, then the comparer selected
// by the kind code of record 1. The records leave the comparison (their entities are closed).
int CompareEntityPair(DiffEntityRecord& record1, DiffEntityRecord& record2,
                      const CompareSettings& settings);
