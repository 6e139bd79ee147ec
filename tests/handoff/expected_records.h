// What the test palette expects, byte for byte, from each sender's sequence of
// commands, written out by offset (independently of the record's own code), and the
// arguments the senders pass to produce them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace handoff::testing {

using RecordBytes = std::array<unsigned char, 4160>;

// UTF-8 arguments and their code page 936 bytes.
inline constexpr const char* kPathUtf8 = "C:\\工程\\总图.dwg";
inline constexpr const char* kPathAnsi = "C:\\\xB9\xA4\xB3\xCC\\\xD7\xDC\xCD\xBC.dwg";
inline constexpr const char* kSecondPathUtf8 = "D:\\b.dxf";
inline constexpr const char* kViewText = "Layout1,0,0,420,297";
inline constexpr const char* kAtlasCode = "A1";
inline constexpr const char* kAtlasNameUtf8 = "名称";
inline constexpr const char* kAtlasNameAnsi = "\xC3\xFB\xB3\xC6";

// The directory id the palette answers to 54506.
inline constexpr int kPaletteDirId = 3141;
// The palette's answer to a query about the batch plot (42): busy.
inline constexpr int kPlotBusyAnswer = 0;
// The client main frame's answer to the palette's 54506 question.
inline constexpr int kClientSpecialtyAnswer = 777;

// The records of the client's sequence (CWorkOperate of the client, called in the order
// of client_palette_test) and of the control's sequence.
std::vector<RecordBytes> ExpectedClientRecords();
std::vector<RecordBytes> ExpectedControlRecords();

// The offset of the first differing byte, or -1.
int FirstDifference(const RecordBytes& expected, const void* actual);

}  // namespace handoff::testing
