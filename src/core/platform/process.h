#pragma once
// The few things the programs ask of their own process: file size limits,
// process ids, stop requests from outside, and a console that shows UTF-8.
#include <chrono>

namespace ravelin::platform {

// Lets a write past the process's file size limit fail with an error, which
// the program reports like a full disk, instead of ending the process at
// once (SIGXFSZ on POSIX systems; nothing to do elsewhere). Called first
// thing by each program.
void IgnoreFileSizeLimitSignal();

// This process's id, and whether a process with the given id runs now.
long CurrentProcessId();
bool ProcessRuns(long pid);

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
