// The node record (sfnode.dat): the two directories the program takes from
// it once at start-up.
#pragma once

#include "platform/text.h"

// Directory of SFSYSTEM.DAT, as stored (with its trailing backslash; empty =
// the current directory). At most 28 characters.
extern Text SystemDirectory;
// Directory of the CD-ROM areas' listings, as stored. At most 28 characters.
extern Text CdRomListDirectory;

// Reads record 0 of sfnode.dat in the current directory into both; every
// failure is the run-time stop.
void ReadNodeRecord();
