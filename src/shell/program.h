// The program's entry: start-up checks, the main screen, the main loop
// between the area selector and the file selector, and shutdown.
#pragma once

// Runs ORVANTO on the terminal (or, for an unattended batch sort, on no
// display at all). Never returns: every way out ends the program.
int RunProgram(int argc, char** argv);

// Start-up, main loop and shutdown on the backend already installed; the
// tests run it on the headless backend. Ends the program.
[[noreturn]] void RunStartedProgram();

// The passes between the area selector and the file selector, until the
// operator ends the program.
void RunMainLoop();
