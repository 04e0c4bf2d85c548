# The libraries of the Windows build that Debian has no mingw-w64 package of:
# libcurl (TLS by Schannel), libssh2 and mbedTLS, built from Debian's sources by
# scripts/windows-deps into a cache folder outside the tree, one folder per set
# of versions and build recipe (the script itself), so a change of either is a
# new folder and an unchanged set is built once.
#
# Included by the project on Windows: defines the imported target CURL::libcurl
# (static, with libssh2, mbedTLS and the system libraries they need). Run as a
# script it prints the folder:
#   cmake -P cmake/windows-deps.cmake
get_filename_component(_deps_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(_deps_script "${_deps_source_dir}/scripts/windows-deps")

# The versions are written once, in the script.
file(STRINGS "${_deps_script}" _deps_lines REGEX "^(curl|libssh2|mbedtls)_version=")
set(_deps_name "")
foreach(_line IN LISTS _deps_lines)
  string(REGEX REPLACE "^([a-z0-9]+)_version=([^ ]+).*$" "\\1-\\2" _part "${_line}")
  string(APPEND _deps_name "${_part}_")
endforeach()
file(SHA256 "${_deps_script}" _deps_recipe)
string(SUBSTRING "${_deps_recipe}" 0 10 _deps_recipe)
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_deps_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(_deps_cache "$ENV{HOME}/.cache")
endif()
set(RAVELIN_WINDOWS_DEPS_DIR "${_deps_cache}/ravelin/windows-deps/${_deps_name}${_deps_recipe}")

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${RAVELIN_WINDOWS_DEPS_DIR}")
  return()
endif()

if(NOT EXISTS "${RAVELIN_WINDOWS_DEPS_DIR}/complete")
  message(FATAL_ERROR "libcurl for Windows is not built yet: run scripts/windows-deps "
                      "(it builds into ${RAVELIN_WINDOWS_DEPS_DIR})")
endif()
add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES
  IMPORTED_LOCATION "${RAVELIN_WINDOWS_DEPS_DIR}/lib/libcurl.a"
  INTERFACE_INCLUDE_DIRECTORIES "${RAVELIN_WINDOWS_DEPS_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  # In link order: what libcurl calls, then what those call.
  INTERFACE_LINK_LIBRARIES
    "${RAVELIN_WINDOWS_DEPS_DIR}/lib/libssh2.a;${RAVELIN_WINDOWS_DEPS_DIR}/lib/libmbedcrypto.a;bcrypt;crypt32;secur32;ws2_32;wldap32;normaliz;advapi32")
