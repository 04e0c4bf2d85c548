# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# variant, which std::thread and std::mutex need):
#   cmake --preset windows
# or
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RAVELIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RAVELIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAVELIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RAVELIN_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross environment only; programs (code
# generators, windres, makensis) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RAVELIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine when the project sets no other runner
# (scripts/wine-run gives each build folder a Wine prefix of its own).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(_ravelin_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_ravelin_source_dir}/scripts/wine-run" CACHE FILEPATH
      "Runs a built Windows program on this machine")
endif()
