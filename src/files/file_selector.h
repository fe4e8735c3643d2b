// The file selector: one page of the open listing with a bar on the
// current entry, and every command key of the file list dispatched through
// one table, with the refusals each key has; the save question on leaving.
#pragma once

// Works on the open listing until the operator leaves with ESC.
// Requires the list window as the console window.
void SelectFile();
