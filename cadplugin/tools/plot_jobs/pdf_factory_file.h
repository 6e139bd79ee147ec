// Which file on the clipboard is the one pdfFactory made for a plot. pdfFactory saves the
// sheet under the plotted drawing's name with ".pdf" ("plan.dwg" gives "plan.pdf") and puts
// it on the clipboard while the plot runs; any other file list there is the user's own
// (copied in a file manager, say) and is never taken, nor a same-named PDF older than the
// plot. Thread: any.
#pragma once

#include <filesystem>
#include <string>

// A plotter name of pdfFactory's (compared upper-cased, as the run's driver checks do).
bool IsPdfFactoryPlotter(const std::string& plotter);
// The name pdfFactory gives the sheet of a plot of the drawing.
std::string PdfFactoryFileName(const std::filesystem::path& drawing);
// When a plot begins, as file times tell it: the clock less the slack of coarse file times.
std::filesystem::file_time_type PdfFactoryPlotStart();
// The file exists and was written at or after `since`.
bool WrittenSince(const std::filesystem::path& file, std::filesystem::file_time_type since);
// The file has the name (in any case) and was written at or after `since`.
bool IsPdfFactoryFile(const std::filesystem::path& file, const std::string& fileName,
                      std::filesystem::file_time_type since);
