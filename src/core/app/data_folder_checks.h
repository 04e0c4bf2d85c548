#pragma once
// The checks on the data folder: the inventory file's presence and the
// specimen web page at start-up, and the program's own files in it.
#include <string>
#include <string_view>

namespace ravelin {

// The line of a pass that finds one of the program's own files in the data
// folder replaced by a link, a folder, a FIFO or a device: nothing is read
// from it or written through it.
std::u16string NotRegularFileMessage(std::string_view file_name);

// True when `path` names a regular file that can be opened for reading.
bool FileOpensForReading(const std::string& path);

// Copies "inventor.htm" from `source_folder` to `page_path` when no page is
// there yet. A page already there is never replaced; a missing source copies
// nothing. The copy appears whole or not at all.
void CopySpecimenPageIfMissing(const std::string& source_folder, const std::string& page_path);

}  // namespace ravelin
