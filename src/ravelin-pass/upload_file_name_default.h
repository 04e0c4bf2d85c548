#pragma once
// Keeping the default upload file name a pass has chosen.
#include <string>
#include <string_view>

namespace ravelin {

// Stores `name` as UploadFileName in the settings file at `path`, but only
// when the file exists and its UploadFileName is still empty. The file is
// read again first, so that whatever else it holds now (edits the window
// program saved meanwhile) is written back unchanged. Returns true when the
// file holds a file name afterwards.
bool StoreUploadFileNameDefault(const std::string& path, std::u16string_view name);

}  // namespace ravelin
