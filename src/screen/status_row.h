// The two parts of the status display that the area selector and the file
// selector share: the keyboard lamps in the main screen's row-3 brackets and
// the date, memory and clock row 25.
#pragma once

// The working window of the main screen: columns 2-79, rows 6-19.
inline constexpr int kListLeft = 2, kListTop = 6, kListRight = 79, kListBottom = 19;
void SetListWindow();

// "CAPS", "NUM", "SHIFT", "ALT", "CTRL" at columns 8, 23, 38, 53, 68 of row 3,
// Red while on and DarkGray while off, on LightGray. Works on the whole
// screen; the caller has saved its console state.
void PaintShiftLamps();

// Row 25: " " + LongDate + "   Free Memory: " + the heap figure, then for a
// CD-ROM area "   " and "<CD-Rom Area>" in LightGreen on Black, then the
// clock ending in column 79 and the rest of the row cleared. Works on the
// whole screen; the caller has saved its console state.
void PaintDateMemoryClockRow(bool cd_rom);
