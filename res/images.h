// Our pictures, embedded in the program: the PNG button images, icon 128 and the idle picture 131.
#pragma once

#include <vector>
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

constexpr int IDR_MAINFRAME = 128;    // the program's icon
constexpr int IDB_PREVIEW_IDLE = 131; // the preview surface's picture while nothing plays

// Button image pairs: normal image, then the image shown while the mouse is over the button.
constexpr int IDB_ADDFILE = 144, IDB_ADDFILE_HOT = 145;                   // 48 x 47
constexpr int IDB_DELETE = 146, IDB_DELETE_HOT = 147;                     // 48 x 48
constexpr int IDB_PROPERTY = 148, IDB_PROPERTY_HOT = 149;                 // 48 x 48
constexpr int IDB_TASKINFO = 150, IDB_TASKINFO_HOT = 151;                 // 48 x 48
constexpr int IDB_EXIT = 152, IDB_EXIT_HOT = 153;                         // 48 x 48
constexpr int IDB_CONVERT_SELECTED = 154, IDB_CONVERT_SELECTED_HOT = 155; // 88 x 72
constexpr int IDB_CONVERT_ALL = 156, IDB_CONVERT_ALL_HOT = 157;           // 88 x 72
constexpr int IDB_STOP_CONVERT = 158, IDB_STOP_CONVERT_HOT = 159;         // 88 x 72
constexpr int IDB_PLAY = 163, IDB_PLAY_HOT = 164;                         // 11 x 11
constexpr int IDB_PAUSE = 165, IDB_PAUSE_HOT = 166;                       // 8 x 9
constexpr int IDB_STOP = 167, IDB_STOP_HOT = 168;                         // 8 x 9
constexpr int IDB_SET_START = 169, IDB_SET_START_HOT = 170;               // 11 x 11
constexpr int IDB_SET_STOP = 171, IDB_SET_STOP_HOT = 172;                 // 11 x 11

// The ids of every embedded PNG button image, ascending.
std::vector<int> GetPngResourceIds();

// The PNG image `id` (with its alpha channel), or an invalid bitmap for an id we do not have.
wxBitmap LoadPngResource(int id);

// Picture resource `id` (IDB_PREVIEW_IDLE), or an invalid bitmap.
wxBitmap LoadBitmapResource(int id);

// Icon resource `id` (IDR_MAINFRAME) at its largest size, or an invalid icon.
wxIcon LoadIconResource(int id);

// Icon resource `id` at every size we draw it (16, 32, 48 pixels), for a window's big and small icon.
wxIconBundle LoadIconBundleResource(int id);
