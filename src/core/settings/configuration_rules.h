#pragma once
// Rules of the configuration dialog that do not depend on the window system.
#include <cstdint>
#include <string>

namespace ravelin {

// The period of the upload timer for `upload_interval` (interval x 5 minutes),
// 0 when the interval starts no timer (0 or negative). Periods longer than a
// window timer can hold (2^31 - 1 ms, about 24.8 days) are held at that.
std::int64_t TimerPeriodMs(std::int32_t upload_interval);

// The "Upload filename" edit follows a click on a format button: a name of
// more than three units whose last unit is "v"/"V" (for XML) or "l"/"L" (for
// CSV) gets its last three units replaced by "xml" or "csv". Only the last
// unit is looked at. Returns true when `name` was changed.
bool FollowFormatExtension(std::u16string& name, std::int32_t output_format);

}  // namespace ravelin
