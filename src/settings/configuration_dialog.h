#pragma once
// The configuration dialog: FTP account, upload file name, interval, output
// format and the local-only switch. Edits the settings block in place.
class QTimer;
class QWidget;

namespace ravelin {
struct SettingsBlock;

// Runs the dialog modally over `owner`. OK stores at once and stops/restarts
// `upload_timer`; returns 1 for OK and 2 for Cancel (Escape, close box).
int RunConfigurationDialog(QWidget* owner, SettingsBlock& settings, QTimer& upload_timer);

}  // namespace ravelin
