#pragma once

#include <functional>

namespace sc {

// Calls handler with the signal's number, on the event loop, when SIGTERM, SIGINT or SIGHUP
// arrives (a self-pipe, so the signal handler does nothing but write one byte). A later call
// replaces the handler.
void onTerminationSignals(std::function<void(int signal)> handler);

// Ends the event loop with status 0 on SIGTERM, SIGINT or SIGHUP.
void quitOnTerminationSignals();

} // namespace sc
