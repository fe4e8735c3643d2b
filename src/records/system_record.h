// The four fields of SFSYSTEM.DAT (in SystemDirectory) that shape the
// description editor. Each accessor reads the file afresh and answers its
// default when the file cannot be opened.
#pragma once

#include <cstdint>

#include "platform/text.h"

uint8_t DescriptionLineCount();  // default 4
Text SysopName();                // default "Sysop"
bool CapitaliseDescriptions();   // default off
bool AddUploaderLine();          // default off
