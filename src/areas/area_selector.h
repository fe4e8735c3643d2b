// The area selector: the list of file areas with its highlight bar, its
// live status display, and the keys that open the help, set a sort
// preference, sort every area, end the program or choose an area.
#pragma once

#include <cstdint>
#include <vector>

#include "areas/sort_all_areas.h"
#include "platform/text.h"

// Set by ALT-X in the area selector; never cleared. The main loop ends on it.
extern bool EndRequested;
// The areas the last F2 passed over, in area order: named on standard
// error once the screens end.
extern std::vector<AreaSkip> AreasPassedOverByF2;
// The area chosen last; every entry into the selector opens on it.
extern int16_t RememberedArea;
// The program's first command-line argument ("/S" or "/s" runs the batch sort).
extern Text FirstArgument;
// True for the argument that runs the batch sort and ends: exactly "/S" or
// "/s" (not "/SORT", not "-S").
bool IsSortAllArgument(const Text& argument);

constexpr int kAreaEnd = -1;      // ALT-X
constexpr int kAreaAborted = -2;  // ESC

// What a choice is for. A move's target is chosen while a listing is open:
// then F2 (the batch sort, which loads and frees listings of its own) is
// refused with a beep, and the batch switch is not looked at. The help and
// the sort preference dialog touch no listing and work as always.
enum class AreaPurpose { kWorkOn, kMoveTarget };

// Loads the area table, lets the operator choose, and returns the chosen
// index, kAreaEnd or kAreaAborted. The area table stays loaded on return.
// The current-area variables are never touched; RememberedArea is set on
// ENTER and ALT-X, EndRequested on ALT-X, whatever the purpose.
// Requires the list window as the console window.
int SelectArea(const Text& title, AreaPurpose purpose = AreaPurpose::kWorkOn);
