#pragma once
// The few things the programs ask of their own process.
namespace ravelin::platform {

// Lets a write past the process's file size limit fail with an error, which
// the program reports like a full disk, instead of ending the process at
// once (SIGXFSZ on POSIX systems; nothing to do elsewhere). Called first
// thing by each program.
void IgnoreFileSizeLimitSignal();

// This process's id, and whether a process with the given id runs now.
long CurrentProcessId();
bool ProcessRuns(long pid);

}  // namespace ravelin::platform
