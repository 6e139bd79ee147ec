/*
 * Holds the engine's clean-up and the progress counters. Closing a style goes through its
 * database, so filed objects are dropped before the databases are released. The destructor runs
 * the same Reset that readies an engine for another comparison.
 */
#include "compare/engine/compare_engine.h"

#include "compare/engine/compare_host.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"

void CloseStyle(const platform::cad::TextStyleTableRecord* style) {
  if (style != nullptr && style->database() != nullptr)
    // Closing fails only for an object that is not open, and then nothing is left to close.
    (void)style->database()->close(style->object_id());
}

// Globals, so engines in one process share them.
int ProgressTotal = 0;
int ProgressPos = 0;

void EntityTypeBucket::AddRecord(std::string handle, const DiffEntityRecord& record, int nDrawing) {
  (nDrawing == 1 ? m_records1 : m_records2).File(std::move(handle), record);
}

CCompareEngine::CCompareEngine(CCompareHost& host) : m_host(host) {}

CCompareEngine::~CCompareEngine() {
  Reset();
}

void CCompareEngine::DropFiled(int nDrawing) {
  for (EntityTypeBucket& bucket : m_buckets)
    (nDrawing == 1 ? bucket.m_records1 : bucket.m_records2).CloseAll();
  StyleMap& styles = nDrawing == 1 ? m_styles1 : m_styles2;
  for (auto& [handle, style] : styles)
    CloseStyle(style);
  styles.clear();
}

void CCompareEngine::Reset() {
  DropFiled(1);
  DropFiled(2);
  // CompareAll copies m_settings, style pairs included, into each bucket; clearing only the
  // engine's own would leave ids of the released databases behind.
  for (EntityTypeBucket& bucket : m_buckets)
    bucket.m_settings.m_stylePairs.clear();
  m_settings.m_stylePairs.clear();
  m_onlyIn2.clear();
  m_changed.clear();
  m_onlyIn1.clear();
  m_bListsTruncated = false;
  m_pDb1.reset();
  m_pDb2.reset();
}
