// The numbers of the program's resources, command ids and dialog controls:
// shared by the resource script (resources/ravelin.rc) and the window layer.
// Plain #defines, as the resource compiler reads them too.
#ifndef RAVELIN_WIN32_RESOURCE_IDS_H
#define RAVELIN_WIN32_RESOURCE_IDS_H

// Strings.
#define IDS_APP_TITLE 103   // "Ravelin"
#define IDS_CLASS_NAME 109  // "ZAZADI"

// Menu and accelerator table of the main window.
#define IDR_MAIN_MENU 109
#define IDR_ACCELERATORS 109

// Icon group of the program, and its tray pictures while an upload is under
// way and after a failed pass.
#define IDI_PROGRAM 107
#define IDI_TRAY_UPLOADING 160
#define IDI_TRAY_FAILED 161

// Bitmaps: the button faces, the pressed face, the log view's logo and the
// About picture.
#define IDB_CONFIGURATION 130
#define IDB_MANUAL_UPLOAD 132
#define IDB_ABOUT_PICTURE 133
#define IDB_LOGO 134
#define IDB_FIELD_SELECTION 135
#define IDB_TAG_NAMES 138
#define IDB_PRESSED 139

// Dialog templates.
#define IDD_ABOUT 104
#define IDD_CONFIGURATION 129
#define IDD_FIELD_SELECTION 136
#define IDD_TAG_NAMES 137
#define IDD_CONNECTION 150

// Commands: menu entries, picture buttons and accelerators.
#define IDM_ABOUT 105
#define IDM_EXIT 106
#define IDC_CONFIGURATION_BUTTON 110
#define IDM_MANUAL_UPLOAD 111
#define IDM_FIELD_SELECTION 113
#define IDM_CONFIGURATION 32771
#define IDM_TAG_NAMES 32774
#define IDM_HELP 32775
// The Connection dialog (ravelin.conf), the last entry of the Configuration
// menu.
#define IDM_CONNECTION 32776

// The log view's child id.
#define IDC_LOG_VIEW 4

// The upload timer of the main window, which the configuration dialog stops
// and starts again.
#define UPLOAD_TIMER_ID 112
// The main window's timer that reads the data folder's pass state file for
// the passes of other programs (ravelin-pass).
#define PASS_STATE_TIMER_ID 120

// Configuration dialog controls.
#define IDC_FTP_SERVER 1000
#define IDC_FTP_USER_NAME 1001
#define IDC_UPLOAD_INTERVAL 1002
#define IDC_REMOTE_DIRECTORY 1003
#define IDC_FTP_PASSWORD 1006
#define IDC_UPLOAD_FILE_NAME 1007
#define IDC_LOCAL_ONLY 1008
#define IDC_FORMAT_XML 1051
#define IDC_FORMAT_CSV 1052

// Field selection dialog: the two fixed boxes; the 21 flag boxes are listed
// in the dialog's code in flag order.
#define IDC_FIELD_NUMBER 1008
#define IDC_FIELD_DESCRIPTION 1009

// Tag names dialog: the "Defaults" button; the 24 edits are listed in the
// dialog's code in TagNames order.
#define IDC_TAG_DEFAULTS 1028

// Connection dialog controls.
#define IDC_CONNECTION_PROTOCOL 1100
#define IDC_CONNECTION_DATA 1101
#define IDC_CONNECTION_PUBLISH 1102
#define IDC_CONNECTION_SKIP_UNCHANGED 1103
#define IDC_CONNECTION_TLS_VERIFY 1104
#define IDC_CONNECTION_PINNED_KEY 1105
#define IDC_CONNECTION_HOST_KEY 1106
#define IDC_CONNECTION_TEST 1107
#define IDC_CONNECTION_RESULT 1108
#define IDC_CONNECTION_MAX_DROP 1109
#define IDC_CONNECTION_S3_REGION 1110
#define IDC_CONNECTION_S3_ADDRESSING 1111

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif  // RAVELIN_WIN32_RESOURCE_IDS_H
