#include "pos_cmd.hpp"

// Linux hands the arguments over in UTF-8 already.
int main(int argc, char** argv) { return pos_cmd(argc, argv); }
