// The area being worked on: copies of its table slots, set together by the
// main loop when the operator chooses an area, valid after the tables go.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Index of the current area in SFFAREA.DAT.
extern int16_t CurrentAreaIndex;
// Its display name, " <FREE>" included.
extern Text CurrentAreaName;
// Its FileArea path (for a CD-ROM area the CD list directory).
extern Text CurrentAreaPath;
// Whether its files lie on a CD-ROM.
extern bool CurrentAreaCdRom;

// Sets all four from slot index of the area tables.
void MakeAreaCurrent(int index);
