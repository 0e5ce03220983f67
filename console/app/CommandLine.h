#pragma once

namespace sc {

// The whole program: options, settings, log, then the window, --headless or --run.
// Returns the exit status.
int runConsole(int argc, char **argv);

} // namespace sc
