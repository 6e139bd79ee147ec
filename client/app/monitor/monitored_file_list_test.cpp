// The monitored-file list's lookups against a plain walk over the records in their order.
#include "client/app/monitor/monitored_file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<OSSFileInfo> Keyed(const std::string& key, int id) {
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = key;
  record->m_nFileId = id;
  return record;
}

// Null becomes -1, so one integer comparison covers both a hit and a miss.
int IdOf(const OSSFileInfo* record) {
  return record ? record->m_nFileId : -1;
}

// Records 1 and 3 differ only in case, 2 begins the keys of 1, 3 and 5, and the empty key of 4
// begins every path.
CMonitoredFileList SampleList() {
  CMonitoredFileList list;
  list.push_back(Keyed("图纸/A.dwg", 1));
  list.push_back(Keyed("图纸", 2));
  list.push_back(Keyed("图纸/a.DWG", 3));
  list.push_back(Keyed("", 4));
  list.push_back(Keyed("图纸/Ä.dwg", 5));
  return list;
}

// Order decides between several matches: "图纸/ä.DWG" equals the key of 5 ignoring case, yet its
// beginning gives 2, which was added before 4 and 5. "其他/b.dwg" is begun by the empty key alone,
// so it gives 4.
TEST(MonitoredFileListTest, LookupsFindTheFirstRecordInOrderIgnoringCase) {
  const CMonitoredFileList list = SampleList();
  struct Case {
    const char* key;
    int found;      // Find
    int beginning;  // FindKeyBeginning
    bool exact;     // a record has exactly this key: AddUnlessKeyHeld refuses another
  } cases[] = {
      {"图纸/a.dwg", 1, 1, false},  {"图纸/A.dwg", 1, 1, true},
      {"图纸/a.DWG", 1, 1, true},   {"图纸", 2, 2, true},
      {"图纸/ä.DWG", 5, 2, false},  {"图纸/b.dwg", -1, 2, false},
      {"其他/b.dwg", -1, 4, false}, {"", 4, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(IdOf(list.Find(c.key)), c.found);
    EXPECT_EQ(IdOf(list.FindKeyBeginning(c.key)), c.beginning);
    // A new list for each case keeps an accepted record 9 out of the next one.
    CMonitoredFileList grown = SampleList();
    EXPECT_EQ(grown.AddUnlessKeyHeld(Keyed(c.key, 9)), !c.exact);
    std::vector<int> order;
    for (const auto& record : grown)
      order.push_back(record->m_nFileId);
    EXPECT_EQ(order,
              c.exact ? (std::vector<int>{1, 2, 3, 4, 5}) : (std::vector<int>{1, 2, 3, 4, 5, 9}));
  }
}

TEST(MonitoredFileListTest, RemovingKeepsTheOrderAndTheIndexInStep) {
  CMonitoredFileList list;
  // Ids 1, 3 and 5 share the key "Plan.dwg"; 0, 2 and 4 get keys of their own below it.
  for (int id = 0; id < 6; ++id)
    list.push_back(Keyed(id % 2 ? "Plan.dwg" : "plan.dwg/" + std::to_string(id), id));
  EXPECT_EQ(IdOf(list.Find("PLAN.DWG")), 1);
  std::unique_ptr<OSSFileInfo> taken = list.Remove(list.Find("plan.dwg"));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->m_nFileId, 1);
  EXPECT_EQ(IdOf(list.Find("plan.dwg")), 3);
  // Record 4 has exactly this key, but 3 begins it and was added earlier.
  EXPECT_EQ(IdOf(list.FindKeyBeginning("plan.dwg/4")), 3);
  // Records 3 and 5 still hold this key in the index, so only the address tells that the taken one
  // is gone.
  EXPECT_FALSE(list.Remove(taken.get())) << "a record no longer in the list";
  // Taking out the first record makes 2 the front.
  list.Remove(list.Find("plan.dwg/0"));

  std::vector<int> order;
  for (const auto& record : list)
    order.push_back(record->m_nFileId);
  EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front()->m_nFileId, 2);
  list.clear();
  EXPECT_TRUE(list.empty());
  // Both lookups go through the index, so they show that clear emptied it along with the records.
  EXPECT_EQ(list.Find("plan.dwg"), nullptr);
  EXPECT_EQ(list.FindKeyBeginning("plan.dwg/4"), nullptr);
}

}  // namespace
