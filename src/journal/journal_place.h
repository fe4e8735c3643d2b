// Where the board's journal lies and what the environment sets for it:
// its name in the host directory, whether it is kept at all, and how long
// its records are.
#pragma once

inline constexpr char kJournalName[] = "ORVANTO.JNL";

// ORVANTO_JOURNAL is not "0": changes are recorded and erased files kept.
bool JournalOn();
// ORVANTO_KEEP_DAYS (a number of days from 0), 30 by default: how long the
// journal keeps its records and the files they kept.
int JournalKeepDays();
