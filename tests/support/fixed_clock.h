#pragma once
// The fixed clock of the tests: every time-stamp line reads 9:05 on Sunday
// 6 December 2026, in the locale of the test run.
#include <string>

#include "core/common/utf.h"
#include "core/log/session_log.h"

namespace ravelin::testing {

inline constexpr LocalDateTime kFixedTime{2026, 12, 6, 0, 9, 5};

inline LocalDateTime FixedTime() { return kFixedTime; }

inline void UseFixedTime(SessionLog& log) { log.SetTimeSource(FixedTime); }

// The time-stamp line the fixed clock gives.
inline std::string Stamp() { return Utf16ToUtf8(FormatTimestamp(kFixedTime)); }

}  // namespace ravelin::testing
