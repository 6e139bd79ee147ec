#include "compare/engine/compare_engine.h"

#include "compare/engine/compare_host.h"
#include "platform/cad/database.h"

int ProgressTotal = 0;
int ProgressPos = 0;

void EntityTypeBucket::AddRecord(const std::string& handle, const DiffEntityRecord& record,
                                 int nDrawing) {
  HandleRecordMap& records = nDrawing == 1 ? m_records1 : m_records2;
  records.emplace(handle, record);  // a handle already present keeps its record
}

CCompareEngine::CCompareEngine(CCompareHost& host) : m_host(host) {}

CCompareEngine::~CCompareEngine() {
  Reset();
}

void CCompareEngine::DropFiled(int nDrawing) {
  for (EntityTypeBucket& bucket : m_buckets)
    (nDrawing == 1 ? bucket.m_records1 : bucket.m_records2).clear();
  (nDrawing == 1 ? m_styles1 : m_styles2).clear();
}

void CCompareEngine::Reset() {
  DropFiled(1);
  DropFiled(2);
  for (EntityTypeBucket& bucket : m_buckets)
    bucket.m_settings.m_stylePairs.clear();
  m_settings.m_stylePairs.clear();
  m_onlyIn2.clear();
  m_changed.clear();
  m_onlyIn1.clear();
  m_pDb1.reset();
  m_pDb2.reset();
}

bool CCompareEngine::ListsTruncated() const {
  return m_onlyIn2.size() > kMaxListedBeforeCap || m_changed.size() > kMaxListedBeforeCap ||
         m_onlyIn1.size() > kMaxListedBeforeCap;
}
