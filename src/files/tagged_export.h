// Tagged list export (F10): the tagged entries of the open listing written
// to Tagged.lst in the current directory, each further description line on
// a line of its own under the first.
#pragma once

#include <string>

#include "platform/text.h"

// n copies of c.
Text RepeatChar(char c, int n);

// The whole text of Tagged.lst for the open listing, CR LF line ends.
std::string TaggedListText();

// Replaces Tagged.lst (an existing one in whatever letter case, else a new
// TAGGED.LST) with TaggedListText through ReplaceFile: a complete temporary
// file forced to disk and renamed over it, so the name never holds half a
// list. Every failure is the run-time stop. The screen, the tags and
// ListingChanged are not touched.
void ExportTagged();
