# Runs at install time (cmake --install, or CPack staging the package) and
# writes the files that name installed folders and programs: the desktop
# entry and the systemd user units. The folders are those under the prefix of
# this install (CMAKE_INSTALL_PREFIX), which may differ from the configured
# one. Set before: RAVELIN_PACKAGING_SOURCE, RAVELIN_PACKAGING_BINARY and the
# relative (or absolute) folders RAVELIN_BIN_FOLDER and RAVELIN_SHARE_FOLDER.
function(installed_path out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

installed_path(RAVELIN_BIN_DIR "${RAVELIN_BIN_FOLDER}")
installed_path(RAVELIN_SPECIMEN_DIR "${RAVELIN_SHARE_FOLDER}")
set(RAVELIN_HELP_DIR "${RAVELIN_SPECIMEN_DIR}/help")

configure_file("${RAVELIN_PACKAGING_SOURCE}/ravelin.desktop.in" "${RAVELIN_PACKAGING_BINARY}/ravelin.desktop" @ONLY)
foreach(unit ravelin-pass.service ravelin-pass@.service)
  configure_file("${RAVELIN_PACKAGING_SOURCE}/systemd/${unit}.in" "${RAVELIN_PACKAGING_BINARY}/systemd/${unit}"
                 @ONLY)
endforeach()
