// The program: the main window and everything it holds.
#include "app/program.h"

int main(int argc, char** argv) { return vtq::RunProgram(argc, argv); }
