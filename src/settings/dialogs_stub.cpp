// Placeholders until the dialogs land: each closes at once as cancelled.
#include "settings/configuration_dialog.h"
#include "settings/field_selection_dialog.h"
#include "settings/tag_names_dialog.h"

namespace ravelin {
int RunConfigurationDialog(QWidget*, SettingsBlock&, QTimer&) { return 2; }
int RunFieldSelectionDialog(QWidget*, SettingsBlock&) { return 2; }
int RunTagNamesDialog(QWidget*, SettingsBlock&) { return 2; }
}  // namespace ravelin
