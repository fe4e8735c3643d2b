// Re-size (F1): the size field of every entry of the open listing brought
// up to date with the area's directory, under the "Sizing" box.
#pragma once

#include "files/file_list.h"

// Shows "    Sizing    " in the list window while the sizes are refreshed
// from CurrentAreaPath; the cursor and the text attribute are kept. Does
// nothing while ListingEmpty is set.
void RefreshSizes();

// The F1 command once the file selector has accepted the key: refresh,
// then the first page (which removes the box).
void ResizeArea(FileListView& view);
