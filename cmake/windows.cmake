# The Windows build: GLFW and raylib cross-built statically into deps/win-prefix by
# scripts/windows.sh, and the game as a windowed program with its icon. Included by CMakeLists.txt
# when the toolchain file cmake/mingw-w64-x86_64.cmake is in use.
set(KELVO_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/deps/win-prefix")
if(NOT EXISTS "${KELVO_DEPS_PREFIX}/lib/libraylib.a")
  message(FATAL_ERROR "raylib for Windows is missing from ${KELVO_DEPS_PREFIX}: run scripts/windows.sh")
endif()

find_package(Threads REQUIRED)
find_package(glfw3 3.4 CONFIG REQUIRED PATHS "${KELVO_DEPS_PREFIX}" NO_DEFAULT_PATH)

add_library(raylib STATIC IMPORTED GLOBAL)
set_target_properties(raylib PROPERTIES
  IMPORTED_LOCATION "${KELVO_DEPS_PREFIX}/lib/libraylib.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KELVO_DEPS_PREFIX}/include"
  # Windows' own DLLs only: OpenGL, drawing, the multimedia timer and audio, the shell.
  INTERFACE_LINK_LIBRARIES "glfw;opengl32;gdi32;winmm;user32;shell32;ole32;Threads::Threads")

# kelvo.exe: a windowed program (no console) whose icon resource is named GLFW_ICON, which GLFW
# also gives the window. The icon file is made from assets/kelvo.png by scripts/windows.sh.
function(kelvo_add_windows_game)
  set(icon "${CMAKE_BINARY_DIR}/kelvo.ico")
  set(rc "${CMAKE_BINARY_DIR}/kelvo.rc")
  file(WRITE "${rc}" "GLFW_ICON ICON \"${icon}\"\n")
  set(sources "${CMAKE_SOURCE_DIR}/src/game/main.cpp")
  if(EXISTS "${icon}")
    list(APPEND sources "${rc}")
  else()
    message(WARNING "${icon} not found: kelvo.exe is built without its icon")
  endif()
  add_executable(kelvo WIN32 ${sources})
  target_link_libraries(kelvo PRIVATE kelvo_core)
  set_target_properties(kelvo PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
