#pragma once
// The start-up checks on the data folder: the inventory file's presence and
// the specimen web page.
#include <string>

namespace ravelin {

// True when `path` names a regular file that can be opened for reading.
bool FileOpensForReading(const std::string& path);

// Copies "inventor.htm" from `source_folder` to `page_path` when no page is
// there yet. A page already there is never replaced; a missing source copies
// nothing. The copy appears whole or not at all.
void CopySpecimenPageIfMissing(const std::string& source_folder, const std::string& page_path);

}  // namespace ravelin
