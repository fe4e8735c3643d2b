// The bash completion of the command line, made from the command and option
// tables: the commands, the options each takes, files after an option that
// takes a file, the forms after --format.
#pragma once

#include <string>

// The script that bash-completion loads for "orvanto" (installed as
// share/bash-completion/completions/orvanto).
std::string BashCompletionScript();
