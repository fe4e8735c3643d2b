// The two boxes the area selector opens for the highlighted area: the help
// box with the selector's keys and the system version, and the dialog that
// sets the area's sort preference.
#pragma once

// Shows the help box until a key; the area's status display keeps running.
void AreaHelp(int index);

// Asks for Alpha, Size or Date; a choice is stored in CONFS.DAT and in the
// area's table entry at once; ESC changes nothing.
void SortPreferenceDialog(int index);
