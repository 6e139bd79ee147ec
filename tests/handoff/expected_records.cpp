/*
 * Spells out the bytes of the records that the client and the control are expected to send to the
 * palette. Offsets are written as plain numbers and not taken from the record's struct, so a
 * shifted field shows up as a difference. Each row starts from a default record and chains the
 * fields its command sets, and the rows stand in the order in which the palette tests make their
 * calls. A byte comparison then gives the place of the first mismatch.
 */
#include "tests/handoff/expected_records.h"

#include <cstring>

namespace handoff::testing {
namespace {

// A record as construction leaves it: all zero, then 0, -1, -1 and the ids -1.
class Expected {
 public:
  explicit Expected(int32_t code) {
    // The array has no initial value of its own, and unused fields and the bytes after a text are
    // compared too.
    bytes_.fill(0);
    Int(4, code);
    Int(8, -1);
    Int(2080, -1);
    Int(2084, -1);
    Int(2088, -1);
  }
  Expected& Int(std::size_t offset, int32_t value) {
    // Unsigned shifts put the low byte first on any machine: 54506 is 0xD4EA and gives EA D4 00
    // 00, and -1 gives four FF bytes.
    const auto raw = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
      bytes_[offset + i] = static_cast<unsigned char>(raw >> (8 * i));
    return *this;
  }
  Expected& Text(std::size_t offset, const char* bytes) {
    // The terminator is not copied; the zeros already there end the text. The length is not
    // checked, so a text must be shorter than its field.
    std::memcpy(bytes_.data() + offset, bytes, std::strlen(bytes));
    return *this;
  }
  Expected& Param(int32_t value) { return Int(8, value); }
  Expected& Path(const char* bytes) { return Text(12, bytes); }
  Expected& FileId(int32_t value) { return Int(2080, value); }
  Expected& PrjId(int32_t value) { return Int(2084, value); }
  Expected& DirId(int32_t value) { return Int(2088, value); }
  Expected& Arg(const char* bytes) { return Text(2092, bytes); }
  Expected& SecondText(const char* bytes) { return Text(2112, bytes); }
  RecordBytes bytes() const { return bytes_; }

 private:
  RecordBytes bytes_;
};

}  // namespace

std::vector<RecordBytes> ExpectedClientRecords() {
  // Paths are expected in ANSI bytes, but the second path of CompareDwg stays in UTF-8.
  return {
      Expected(999).Param(41).bytes(),                           // QueryState(41)
      Expected(999).Param(42).bytes(),                           // QueryState(42)
      Expected(999).Param(45).bytes(),                           // QueryState(45)
      Expected(45).bytes(),                                      // EditTitleBlocks
      Expected(47).Path(kPathAnsi).bytes(),                      // BindXrefs
      Expected(42).bytes(),                                      // BatchPlot
      Expected(41).bytes(),                                      // CheckDrawings
      Expected(25).PrjId(12).DirId(34).Path(kPathAnsi).bytes(),  // ViewDwg
      Expected(1).Path(kPathAnsi).FileId(5).PrjId(6).DirId(7).SecondText(kViewText).bytes(),
      Expected(1).Path(kPathAnsi).FileId(5).PrjId(6).DirId(7).bytes(),   // no view text
      Expected(54506).bytes(),                                           // GetDwgDirId
      Expected(13).Path(kPathAnsi).SecondText(kSecondPathUtf8).bytes(),  // CompareDwg
      Expected(6).Path(kPathAnsi).bytes(),                               // InsertBlock
      Expected(5).Path(kPathAnsi).PrjId(1).DirId(2).FileId(3).Param(4).Arg("7").bytes(),  // RefDwg
  };
}

std::vector<RecordBytes> ExpectedControlRecords() {
  // The last record sets its ids to 0 instead of the default -1, and carries the atlas name in the
  // path field and its code in the second text.
  return {
      Expected(1).Path(kPathAnsi).bytes(),   // OpenDwgPath
      Expected(46).Path(kPathAnsi).bytes(),  // InsertLibBlock
      Expected(46).bytes(),                  // InsertLibBlock("") as InsertDWG sends it
      Expected(40)
          .Param(103)
          .FileId(0)
          .PrjId(0)
          .DirId(0)
          .SecondText(kAtlasCode)
          .Path(kAtlasNameAnsi)
          .bytes(),
  };
}

int FirstDifference(const RecordBytes& expected, const void* actual) {
  // The actual record must have at least as many readable bytes as the expected one. The result is
  // an offset, so 2084 points to the project id, and -1 means equal.
  const auto* bytes = static_cast<const unsigned char*>(actual);
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != bytes[i])
      return static_cast<int>(i);
  return -1;
}

}  // namespace handoff::testing
