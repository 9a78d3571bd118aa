# CMake toolchain for the Windows build made on Debian: 64-bit MinGW-w64 with the posix thread model
# (std::thread works), used by scripts/windows.sh for GLFW, raylib and the game.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVO_MINGW}-windres)

# Libraries, headers and CMake packages come from the MinGW root and from deps/win-prefix, where
# scripts/windows.sh installs GLFW and raylib; programs (windres, the generators) from the build
# machine.
get_filename_component(KELVO_WIN_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../deps/win-prefix" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_MINGW} "${KELVO_WIN_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes and winpthread: the programs need only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
