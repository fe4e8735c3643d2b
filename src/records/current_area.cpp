#include "records/current_area.h"

#include "records/area_table.h"

int16_t CurrentAreaIndex = 0;
Text CurrentAreaName;
Text CurrentAreaPath;
bool CurrentAreaCdRom = false;

void MakeAreaCurrent(int index) {
  CurrentAreaIndex = static_cast<int16_t>(index);
  CurrentAreaName = AreaNameTable[static_cast<std::size_t>(index)];
  CurrentAreaPath = AreaTable[static_cast<std::size_t>(index)].path;
  CurrentAreaCdRom = AreaTable[static_cast<std::size_t>(index)].cd_rom != 0;
}
