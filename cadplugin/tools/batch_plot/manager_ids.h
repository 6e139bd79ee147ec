// The batch manager's resource ids: its template, its buttons and the frame row's pop-up
// menu. Kept apart so that the buttons' pictures and the window share them without
// including each other.
#pragma once

inline constexpr int IDD_VANTOR_MULT_PLOT = 39131;
inline constexpr int IDC_AUTO_FIND = 39260;
inline constexpr int IDC_WINDOW_ADD = 39236;
inline constexpr int IDC_PREVIEW = 39238;
inline constexpr int IDC_PLOT = 39237;
inline constexpr int IDC_DELETE_FRAMES = 39239;
inline constexpr int IDC_BATCH_SET = 39257;
inline constexpr int IDC_SELECT_ALL = 39261;
inline constexpr int IDC_SELECT_NONE = 39262;
inline constexpr int IDC_DRIVER = 39235;
inline constexpr int IDC_OPTIONS = 39993;
inline constexpr int IDC_SPLIT_FIND = 40010;
inline constexpr int IDC_GRID_PLACE = 40011;
inline constexpr int IDC_LOCATE = 39240;
inline constexpr int IDC_TOGGLE_SELECT = 40022;
inline constexpr int IDC_TOGGLE_EXPAND = 40027;
// The frame row's pop-up menu.
inline constexpr int ID_FRAME_EDIT = 39770;
inline constexpr int ID_FRAME_DELETE = 39771;
inline constexpr int ID_FRAME_LOCATE = 39773;
inline constexpr int ID_VIEW_DWF = 39780;
inline constexpr int ID_VIEW_PDF = 39781;
inline constexpr int ID_VIEW_PLT = 39782;
inline constexpr int ID_RESULT_FOLDER = 39894;
