#pragma once
// Ends the event loop, as Exit does, when the process is asked to terminate
// (SIGTERM at logout or shutdown, SIGHUP, SIGINT), so that the settings are
// saved on the way out as after a normal exit.

namespace ravelin {

// Installs the handlers; call once, with the application object made.
void QuitOnTerminationSignals();

}  // namespace ravelin
