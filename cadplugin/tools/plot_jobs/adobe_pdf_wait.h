// Where the Adobe PDF printer put the file of the active drawing: its output folder holds
// "<drawing>.pdf", or "<drawing> <layout> (1).pdf" when that name was taken.
// Thread: the host's UI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/cad/host/host_api.h"

// One round of the wait (1,000 ms); tests pass one that moves their own clock.
using PdfWaitSleep = std::function<void(int milliseconds)>;
// Sleeps for real.
void SleepForReal(int milliseconds);

// Rounds of one second the wait makes at most.
inline constexpr int kAdobePdfWaitRounds = 30;

// The file's path, once either name exists (looked for after each of at most 30 rounds);
// when neither appears "\nPDF打印文件未生成：[%s]\n" with the second name is printed and
// the first is answered. "" with an information box when Adobe PDF has no output folder
// or its folder cannot be searched.
std::string WaitForAdobePdfOutput(platform::cad::Host& host,
                                  const PdfWaitSleep& sleep = SleepForReal);
