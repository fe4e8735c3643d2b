// The area selector's status display, which its boxes keep running too.
#pragma once

// The status display for the highlighted area: sort type, lamps, area line,
// date, memory and clock. Leaves window, cursor and colours as they were.
void AreaStatusLine(int index);
