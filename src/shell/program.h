// The program's entry: start-up checks, the main screen, the main loop
// between the area selector and the file selector, and shutdown.
#pragma once

#include <string>

// Runs ORVANTO on the terminal (or, for an unattended batch sort, on no
// display at all). Never returns: every way out ends the program.
int RunProgram(int argc, char** argv);

// Maps the drives of the DOSBox configuration that ORVANTO_DOSBOX_CONF
// names, when it is set and not empty. 0 when it is not set or was read;
// otherwise the DOS code of LoadDosboxConf, `error` what failed and
// `host_path` the file as an absolute path, the map left as it was.
int LoadDosboxConfOfEnvironment(std::string& error, std::string& host_path);

// The same for the DOS program's start: a configuration that cannot be
// read is the run-time stop, before anything is drawn.
void LoadDosboxConfFromEnvironment();

// Start-up, main loop and shutdown on the backend already installed; the
// tests run it on the headless backend. Ends the program.
[[noreturn]] void RunStartedProgram();

// The passes between the area selector and the file selector, until the
// operator ends the program.
void RunMainLoop();
