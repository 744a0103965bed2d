#pragma once
// The tool's body, with its arguments in UTF-8 (argv[0] is the program); each system's entry
// (linux/entrada.cpp, windows/entrada.cpp) hands them over in that form.
int pos_cmd(int argc, char** argv);
