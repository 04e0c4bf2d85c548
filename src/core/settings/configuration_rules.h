#pragma once
// A rule of the configuration dialog that does not depend on the window system.
#include <cstdint>
#include <string>

namespace ravelin {

// The "Upload filename" edit follows a click on a format button: a name of
// more than three units whose last unit is "v"/"V" (for XML) or "l"/"L" (for
// CSV) gets its last three units replaced by "xml" or "csv". Only the last
// unit is looked at. Returns true when `name` was changed.
bool FollowFormatExtension(std::u16string& name, std::int32_t output_format);

}  // namespace ravelin
