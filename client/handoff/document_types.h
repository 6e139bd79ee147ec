// Document types by file extension: they decide whether a document goes to AutoCAD, to
// Revit or to a Windows program. Thread: any.
#pragma once

#include <string>
#include <string_view>

// Document type codes of GetFileTypeCode.
inline constexpr int kFileTypeDrawing = 0;  // DWG, DXF, DWF: AutoCAD
inline constexpr int kFileTypeOffice = 1;   // DOC, DOCX, XLS, XLSX, PPT, PPTX
inline constexpr int kFileTypeForm = 2;     // FRM
inline constexpr int kFileTypePdf = 3;      // PDF
inline constexpr int kFileTypePicture = 4;  // JPG, JPEG, TIF, TIFF, PNG, BMP
inline constexpr int kFileTypeRevit = 5;    // RVT, RFA, ADSK, RTE: Revit
inline constexpr int kFileTypeOther = 255;

// The part after the last "." of the whole path (folders included), upper-cased; the
// whole path upper-cased when it has no "."; "" for "".
std::string GetFileExtension(std::string_view path);
// The type code of an extension, compared upper-cased.
int GetFileTypeCode(std::string_view extension);
