#pragma once
// The nine lines the session log starts with.
#include <cstdint>

namespace ravelin {

class SessionLog;

// "  ", the program's line, "  ", "Session start:", the time stamp, "  ",
// "Upload frequency:", the interval name, "  ".
void WriteStartBanner(SessionLog& log, std::int32_t upload_interval);

// "Upload frequency:", the interval name, "  ": the lines written when the
// configuration was accepted.
void WriteIntervalLines(SessionLog& log, std::int32_t upload_interval);

}  // namespace ravelin
