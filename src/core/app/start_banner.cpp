/*
 * Writes the lines that open the session log, ending with the same upload interval lines that
 * WriteIntervalLines also writes on its own.
 */
#include "core/app/start_banner.h"

#include "core/log/session_log.h"
#include "core/settings/settings_block.h"

namespace ravelin {

void WriteStartBanner(SessionLog& log, std::int32_t upload_interval) {
  log.AppendLogLine(u"  ");
  log.AppendLogLine(u"Live website inventory utility for Tillbook");
  log.AppendLogLine(u"  ");
  log.AppendLogLine(u"Session start:");
  // The log writes the time stamp itself, between the heading and a blank line.
  log.LogTimestamp();
  log.AppendLogLine(u"  ");
  WriteIntervalLines(log, upload_interval);
}

void WriteIntervalLines(SessionLog& log, std::int32_t upload_interval) {
  log.AppendLogLine(u"Upload frequency:");
  log.AppendLogLine(IntervalName(upload_interval));
  log.AppendLogLine(u"  ");
}

}  // namespace ravelin
