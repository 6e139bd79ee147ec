// The compare driver: pairs the text styles, then compares kind by kind the entities that
// carry the same handle in both drawings and fills the three result lists.
#include <iterator>
#include <memory>

#include "compare/engine/compare_engine.h"
#include "compare/engine/compare_host.h"
#include "compare/engine/entity_comparers.h"
#include "compare/engine/record_names.h"
#include "compare/engine/same_content.h"
#include "platform/cad/db/database.h"
#include "platform/text/format.h"

namespace {

// Printed before the closing question when differences were left out, so that the count in
// the question is not taken for the whole.
constexpr const char* kTruncatedNotice = "\n注意：差异超过列出上限，以下数量不完整。\n";

bool ListFull(const std::vector<std::string>& list) {
  return list.size() > kMaxListedBeforeCap;
}

// False when the list is full and the handle is left out.
bool Append(std::vector<std::string>& list, const std::string& handle) {
  if (ListFull(list))
    return false;
  list.push_back(handle);
  return true;
}

}  // namespace

int CompareEntityPair(DiffEntityRecord& record1, DiffEntityRecord& record2,
                      const CompareSettings& settings) {
  const platform::cad::Entity* entity1 = record1.m_pEntity;
  const platform::cad::Entity* entity2 = record2.m_pEntity;
  EntityComparer comparer = GetEntityComparer(record1.m_nType);
  int equal = 0;
  // An unchanged entity: every property reads the same from both and equals itself. The
  // other kind never passes IsOfKind: its grip points may come from other objects (an old
  // polyline's vertices). Nor does an entity followed by others of its own (a block
  // reference's attributes): its tags do not hold all it has.
  if (entity1 != nullptr && entity2 != nullptr && settings.SameValuesCompareEqual() &&
      (comparer == nullptr || IsOfKind(entity1, record1.m_nType)) &&
      entity1->sub_entities().empty() && entity2->sub_entities().empty() &&
      HaveSameContent(*entity1, *entity2) &&
      // The same layer text may name records spelt differently in the two drawings.
      (settings.m_namesResolveAlike || settings.CompareRecordNames(*entity1, *entity2)) &&
      // The same style name may name styles that were not paired.
      ((record1.m_nType != kKindText && record1.m_nType != kKindMText) ||
       TextStylesPaired(*entity1, *entity2, settings))) {
    equal = 1;
  } else {
    equal = settings.CompareCommonProps(entity1, entity2);
    if (equal && comparer != nullptr)
      equal = comparer(entity1, entity2, settings);
  }
  CloseRecord(record1);
  CloseRecord(record2);
  return equal;
}

int CCompareEngine::Compare(const std::string& path1, const std::string& path2) {
  m_strPath1 = path1;
  m_strPath2 = path2;
  for (const std::string* path : {&m_strPath1, &m_strPath2}) {
    if (m_host.IsDrawingOpen(*path)) {
      m_host.MessageBox(
          platform::text::format("文件[%s]处于打开状态，请先关闭再重试.", path->c_str()), MB_OK);
      return 0;
    }
  }
  if (!ReadDrawings()) {
    m_host.Print("\n比较文件打开失败，无法继续图纸比较.\n");
    return 0;
  }
  int answer = CompareAll();
  DropFiled(2);
  DropFiled(1);
  m_pDb2.reset();
  m_pDb1.reset();
  m_nCurrent = -1;
  return answer;
}

int CCompareEngine::CompareAll() {
  m_host.SetProgressMeter("正在进行实体比较", 0, ProgressTotal);
  m_bListsTruncated = false;
  CompareTextStyles();
  // Read once here: every entity pair asks for its layer and linetype records.
  std::unique_ptr<RecordNames> names1 = m_pDb1 ? std::make_unique<RecordNames>(*m_pDb1) : nullptr;
  std::unique_ptr<RecordNames> names2 = m_pDb2 ? std::make_unique<RecordNames>(*m_pDb2) : nullptr;
  for (int b : kBucketCompareOrder) {
    EntityTypeBucket& bucket = m_buckets[static_cast<size_t>(b)];
    bucket.m_settings = m_settings;
    bucket.m_settings.m_names1 = names1.get();
    bucket.m_settings.m_names2 = names2.get();
    bucket.m_settings.m_namesResolveAlike =
        names1 && names2 && RecordNames::ResolveAlike(*names1, *names2);
    CompareType(bucket, m_onlyIn2, m_changed, m_onlyIn1);
    bucket.m_settings.m_names1 = nullptr;
    bucket.m_settings.m_names2 = nullptr;
    bucket.m_settings.m_namesResolveAlike = false;
  }
  m_host.PumpPendingMessages();
  m_host.SetProgressMeterPos(ProgressTotal);
  m_host.RestoreStatusBar();

  const int count = static_cast<int>(m_onlyIn2.size() + m_onlyIn1.size() + m_changed.size());
  if (ListsTruncated())
    m_host.Print(kTruncatedNotice);
  std::string question =
      count == 0
          ? std::string("文件1与文件2的实体完全相同！是否立即打开对比文件进行浏览？")
          : platform::text::format(
                "\n文件1与文件2的实体有(%d)处不同的地方，是否立即打开对比文件进行浏览？", count);
  return m_host.MessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

void CCompareEngine::CompareType(EntityTypeBucket& bucket, std::vector<std::string>& onlyIn2,
                                 std::vector<std::string>& changed,
                                 std::vector<std::string>& onlyIn1) {
  if (ListFull(onlyIn2) || ListFull(changed) || ListFull(onlyIn1)) {
    // Entities not compared may hold differences that go unlisted.
    if (bucket.m_records1.size() > 0 || bucket.m_records2.size() > 0)
      m_bListsTruncated = true;
    bucket.m_records1.CloseAll();
    bucket.m_records2.CloseAll();
    return;
  }
  std::vector<HandleRecordMap::value_type>& records1 = bucket.m_records1.Sorted();
  std::vector<HandleRecordMap::value_type>& records2 = bucket.m_records2.Sorted();
  // Records that found their partner; CompareEntityPair has closed them.
  std::vector<char> paired1(records1.size(), 0);
  std::vector<char> paired2(records2.size(), 0);
  if (bucket.m_settings.m_bSameSource && !records1.empty() && !records2.empty()) {
    size_t count1 = records1.size();
    size_t count2 = records2.size();
    // Drawing-1 records in descending order of handle text; both are sorted, so the partner
    // in drawing 2 is found by walking down drawing 2 alongside.
    size_t partner = records2.size();
    for (size_t i = records1.size(); i-- > 0;) {
      ++ProgressPos;
      --count1;
      const std::string& handle = records1[i].first;
      while (partner > 0 && handle < records2[partner - 1].first)
        --partner;
      if (partner > 0 && records2[partner - 1].first == handle) {
        --partner;
        bool equal =
            CompareEntityPair(records1[i].second, records2[partner].second, bucket.m_settings) != 0;
        if (!equal && !Append(changed, handle))
          m_bListsTruncated = true;
        paired1[i] = 1;
        paired2[partner] = 1;
        --count2;
        ++ProgressPos;
      }
      if (count1 == 0 || count2 == 0)
        break;
      m_host.PumpPendingMessages();
      m_host.SetProgressMeterPos(ProgressPos);
    }
  }
  // What found no partner, in ascending order of handle text.
  for (size_t i = 0; i < records2.size(); ++i) {
    if (!paired2[i] && !Append(onlyIn2, records2[i].first))
      m_bListsTruncated = true;
  }
  for (size_t i = 0; i < records1.size(); ++i) {
    if (!paired1[i] && !Append(onlyIn1, records1[i].first))
      m_bListsTruncated = true;
  }
  bucket.m_records1.CloseAll();
  bucket.m_records2.CloseAll();
}

bool CCompareEngine::SendMarkCommands(const std::string& path) {
  static constexpr const char* kMarkCommands[] = {"\x03TI 1 ", "\x03TLDIFFCD ", "\x03 regen "};
  if (!m_host.SendToOpenDrawing(path, kMarkCommands[0]))
    return false;
  m_host.SendToOpenDrawing(path, kMarkCommands[1]);
  m_host.SendToOpenDrawing(path, kMarkCommands[2]);
  return true;
}

void CCompareEngine::CompareTextStyles() {
  auto pair = [this](StyleMap::iterator style1, StyleMap::iterator style2) {
    m_settings.m_stylePairs.emplace(style1->second->object_id(), style2->second->object_id());
    CloseStyle(style1->second);
    CloseStyle(style2->second);
    m_styles2.erase(style2);
    return m_styles1.erase(style1);
  };
  // By handle, when both drawings come from one source.
  if (m_settings.m_bSameSource && !m_styles1.empty() && !m_styles2.empty()) {
    size_t count1 = m_styles1.size();
    size_t count2 = m_styles2.size();
    auto it = m_styles1.end();
    while (it != m_styles1.begin()) {
      --it;
      --count1;
      auto partner = m_styles2.find(it->first);
      if (partner != m_styles2.end() &&
          CompareTextStyleProps(it->second, partner->second, m_settings)) {
        it = pair(it, partner);
        --count2;
      }
      if (count1 == 0 || count2 == 0)
        break;
      m_host.PumpPendingMessages();
    }
  }
  // By properties: the first equal drawing-2 style in ascending order.
  size_t count1 = m_styles1.size();
  size_t count2 = m_styles2.size();
  if (count1 > 0 && count2 > 0) {
    auto it = m_styles1.end();
    while (it != m_styles1.begin()) {
      --it;
      --count1;
      for (auto candidate = m_styles2.begin(); candidate != m_styles2.end(); ++candidate) {
        if (CompareTextStyleProps(it->second, candidate->second, m_settings)) {
          it = pair(it, candidate);
          --count2;
          break;
        }
      }
      if (count1 == 0 || count2 == 0)
        break;
      m_host.PumpPendingMessages();
    }
  }
  for (auto* styles : {&m_styles2, &m_styles1}) {
    for (auto& [handle, style] : *styles)
      CloseStyle(style);
    styles->clear();
  }
}
