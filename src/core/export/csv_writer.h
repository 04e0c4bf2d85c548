#pragma once
// The CSV export writer.
#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"

namespace ravelin {

// Turns the working copy into the CSV export file DataFolder/UploadFileName
// ("inventor.csv", stored in the settings, when the name is empty). Returns
// false after logging "Unable to locate inventory copy file" or "Unable to
// produce upload file"; the previous export file then stays as it was.
bool ExportCsv(SettingsBlock& settings, const Paths& paths, SessionLog& log);

}  // namespace ravelin
