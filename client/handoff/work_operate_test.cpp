/*
 * Checks the sender against a real window that decodes what it gets. Sender and receiver share one
 * thread, so the receiver's handler runs inside the send and its lists are filled by the time a
 * method returns. The tests cover missing windows, the place of each value in the record, and the
 * longest texts a record takes.
 */
#include "client/handoff/work_operate.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

using handoff::CWorkOperate;

// A receiver on the same thread that keeps every record and answers with nCmd + 1.
class CWorkOperateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = win::create_window(win::CreateParams{},
                                   [this](win::Hwnd, win::Uint message, win::WParam wparam,
                                          win::LParam lparam) -> win::LResult {
                                     // Other messages reach the window too, such as those of its
                                     // creation; they must not count as records.
                                     if (message != win::WM_COPYDATA)
                                       return 0;
                                     auto* cds =
                                         reinterpret_cast<const win::CopyDataStruct*>(lparam);
                                     // The sender and the code are noted before the record is
                                     // decoded, so the three lists share their indexes only while
                                     // each record decodes.
                                     senders_.push_back(wparam);
                                     dw_data_.push_back(cds->dwData);
                                     auto record = ReadWorkOperateData(cds->lpData, cds->cbData);
                                     EXPECT_TRUE(record.ok());
                                     if (!record.ok())
                                       return 0;
                                     // A copy is kept because the sender frees its record as soon
                                     // as the send returns.
                                     records_.push_back(record.value());
                                     // The added 1 shows that the answer came from this handler: a
                                     // query with code 999 gives 1000, and neither 0 nor the bare
                                     // code would pass.
                                     return record.value().nCmd + 1;
                                   })
                    .value();
    // The sender needs no handler, as only its handle is used.
    sender_ = win::create_window(win::CreateParams{}, nullptr).value();
  }
  win::testing::TestDesktop desktop_;
  win::Hwnd receiver_ = win::kNoWindow;
  win::Hwnd sender_ = win::kNoWindow;
  std::vector<WorkOperateData> records_;
  std::vector<win::WParam> senders_;
  std::vector<std::uintptr_t> dw_data_;
};

TEST_F(CWorkOperateTest, NullWindowsSendNothing) {
  // Each pass takes away one window. In the second the receiver is real, so a record sent by
  // mistake would show up in the list.
  for (auto [target, sender] :
       {std::pair{win::kNoWindow, sender_}, std::pair{receiver_, win::kNoWindow}}) {
    CWorkOperate op(target, sender);
    EXPECT_EQ(op.QueryState(41), 0);
    EXPECT_EQ(op.GetDwgDirId(), 0);
    EXPECT_EQ(op.ViewDwg(1, 2, "a.dwg"), 0);
    EXPECT_FALSE(op.OpenDwg("a.dwg", 1, 2, 3));
    EXPECT_FALSE(op.CheckDrawings());
    EXPECT_FALSE(op.RefDwg("a.dwg", 1, 2, 3, 4, 5));
  }
  EXPECT_TRUE(records_.empty());
}

TEST_F(CWorkOperateTest, TheRecordCarriesTheSenderAndTheCode) {
  CWorkOperate op(receiver_, sender_);
  // The character ')' has the code 41, so this asks about tool 41, as the check of nParam below
  // confirms.
  EXPECT_EQ(op.QueryState(')'), WORK_CMD_QUERY + 1);
  EXPECT_EQ(op.GetDwgFileId(), WORK_CMD_GET_DIRID + 1);
  EXPECT_TRUE(op.RefDwg("x.dwg", 1, 2, 3, 4, 7));
  ASSERT_EQ(records_.size(), 3u);
  EXPECT_EQ(senders_[0], sender_);
  EXPECT_EQ(dw_data_[0], 999u);
  EXPECT_EQ(records_[0].nParam, 41);
  EXPECT_EQ(dw_data_[1], 54506u);
  // RefDwg's last two numbers part ways: 7 goes as text in szArg, and the file version 4 goes in
  // nParam.
  EXPECT_STREQ(records_[2].szArg, "7");
  EXPECT_EQ(records_[2].nParam, 4);
  EXPECT_EQ(records_[2].nFileId, 3);
}

TEST_F(CWorkOperateTest, TextsThatDoNotFitAreRefusedNotCut) {
  CWorkOperate op(receiver_, sender_);
  // 2,047 bytes and the terminator fill a field of 2,048 exactly, so one more letter must be
  // refused.
  const std::string longest(2047, 'p');
  EXPECT_TRUE(op.InsertBlock(longest));
  EXPECT_FALSE(op.InsertBlock(longest + "p"));
  EXPECT_FALSE(op.CompareDwg("a.dwg", std::string(2048, 't')));
  EXPECT_FALSE(op.OpenDwg("a.dwg", 1, 2, 3, std::string(3000, 'v')));
  EXPECT_EQ(op.ViewDwg(1, 2, std::string(4000, 'p')), 0);
  EXPECT_FALSE(op.BindXrefs("\xF0\x9F\x98\x80.dwg"));  // code page 936 has no emoji
  // Of the calls above only the first InsertBlock was sent, and it arrived at full length.
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(std::strlen(records_[0].szPath), 2047u);
  // The question a sender asks before it hands a document over.
  EXPECT_TRUE(handoff::RecordCanCarry(longest, longest));
  // Chinese characters take two bytes each in code page 936, so this name needs 3 × 2 + 4 = 10
  // bytes.
  EXPECT_TRUE(handoff::RecordCanCarry("平面图.dwg"));
  EXPECT_FALSE(handoff::RecordCanCarry(longest + "p"));
  EXPECT_FALSE(handoff::RecordCanCarry("a.dwg", std::string(2048, 'v')));
  EXPECT_FALSE(handoff::RecordCanCarry("\xF0\x9F\x98\x80.dwg"));
}

}  // namespace
