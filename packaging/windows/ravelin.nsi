; The Windows installer, ravelin-setup.exe: installs Ravelin for the current
; user (no administrator rights), with a Start-menu entry and an uninstaller.
; Built by the Windows build (packaging/windows/CMakeLists.txt) with:
;   makensis -DVERSION=<x.y> -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder>
;            -DOUTFILE=<setup.exe> ravelin.nsi
; Silent install: ravelin-setup.exe /S [/D=<folder>]; silent removal:
; uninstall.exe /S. The user's data folder (Quillet\Tillbook in the roaming
; application-data folder) is never touched.
; A 64-bit installer for the 64-bit programs (and for Wine without its
; 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define PRODUCT "Ravelin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravelin"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Ravelin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Quillet"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Quillet"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${BUILD_DIR}\src\win32\images\107.ico"
!define MUI_UNICON "${BUILD_DIR}\src\win32\images\107.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\ravelin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Ravelin"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Ravelin"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BUILD_DIR}\src\ravelin\ravelin.exe"
  File "${BUILD_DIR}\src\ravelin-pass\ravelin-pass.exe"
  ; The web page beside the program: the program copies it into the data
  ; folder when it starts from here and the data folder has none.
  File "${SOURCE_DIR}\resources\web\inventor.htm"
  SetOutPath "$INSTDIR\help"
  File "${SOURCE_DIR}\resources\help\*.*"

  ; The Start-menu entry starts the program in its own folder, where the web
  ; page is.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Ravelin.lnk" "$INSTDIR\ravelin.exe" "" "$INSTDIR\ravelin.exe" 0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quillet"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ravelin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Ravelin.lnk"
  Delete "$INSTDIR\ravelin.exe"
  Delete "$INSTDIR\ravelin-pass.exe"
  Delete "$INSTDIR\inventor.htm"
  RMDir /r "$INSTDIR\help"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
