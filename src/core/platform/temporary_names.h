#pragma once
// The names of the temporary files the program writes beside the files it
// replaces: ".<name>.<process id>.<number>.tmp", the same on every platform,
// so that a later pass can tell leftovers of ended processes from the files
// of running ones.
#include <string>
#include <string_view>

namespace ravelin::platform {

// The temporary name for `name` (a file name without its folder) made by
// process `pid` as its `number`-th: the name is cut, at a character boundary
// of UTF-8, so that the whole fits the 255-byte limit of one file name.
std::string TemporaryName(std::string_view name, long pid, unsigned number);

// The process id in a temporary file's name, or 0 when the name is not one of
// ours.
long TemporaryFileOwner(std::string_view name);

}  // namespace ravelin::platform
