#include "app/CommandLine.h"

// Hands argc and argv to runConsole and returns its result as the exit status.
int main(int argc, char **argv) { return sc::runConsole(argc, argv); }
