#pragma once

namespace sc {

// Ends the event loop with status 0 on SIGTERM or SIGINT (a self-pipe, so the handler does
// nothing but write one byte).
void quitOnTerminationSignals();

} // namespace sc
