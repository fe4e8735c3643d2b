// The description editor's help box (ALT-H while typing), and the number of
// description lines that the editor and its help both go by.
#pragma once

// DescriptionLineCount of the system record brought into 1..5: the editor
// holds five lines, and a count of 0 still offers one.
int DescriptionLines();

// Shows the editor's keys and the line count as the system record holds it
// now, waits for one key (read whole, so an extended key leaves nothing
// behind) and gives the screen, window, cursor and colours back as they were.
void ShowEditHelp();
