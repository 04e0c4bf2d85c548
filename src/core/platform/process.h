#pragma once
// What a command-line program of the core needs from its process: stop
// requests from outside, and a console that shows UTF-8 text.
#include <chrono>

namespace ravelin::platform {

// Takes over the requests to stop the program (SIGINT and SIGTERM on POSIX;
// Ctrl+C, Ctrl+Break, closing the console window, logging off and shutting
// down on Windows), so that they are seen only where WaitForStopRequest looks
// for them. Call before any thread starts.
void CatchStopRequests();

// Waits up to `timeout` for a stop request; true when one came (now or
// earlier). A zero timeout only looks.
bool WaitForStopRequest(std::chrono::milliseconds timeout);

// Makes the console show the UTF-8 text written to standard output (a no-op
// where UTF-8 is the console's encoding anyway).
void UseUtf8Console();

}  // namespace ravelin::platform
