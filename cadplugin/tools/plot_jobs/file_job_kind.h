// The two file jobs (plot_jobs.h): DWF, always a file through the set's plotter, and PLT, a
// file or (for a set that does not plot to a file) a sheet from the device.
// Thread: any.
#pragma once

enum class FileJobKind { kDwf, kPlt };
