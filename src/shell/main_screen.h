// The fixed main screen that every later screen draws inside or over, and
// the DesqView notice on it.
#pragma once

#include <cstdint>

// Set when the DesqView presence call answers; read only by PaintMainScreen.
extern bool DesqViewPresent;

// Major * 256 + minor, or 0: there is no DesqView on this platform, so the
// call always reports it absent.
uint16_t DesqViewVersion();

// Draws the main screen and leaves the list window as the console window.
void PaintMainScreen();
