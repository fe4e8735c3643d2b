// The program's entry: start-up checks, the main screen, the main loop
// between the area selector and the file selector, and shutdown.
#pragma once

// Runs ORVANTO with the terminal backend; returns the exit code.
int RunProgram(int argc, char** argv);
