# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# that std::thread and std::mutex work), run under Wine:
#   cmake -S . -B build/windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DGLYPHWASH_WINDOW=OFF \
#         -DGLYPHWASH_TESTS=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no MinGW runtime DLLs to put on Wine's path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run through wine64 (Debian keeps it outside PATH).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(GLYPHWASH_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CACHE)
  if(GLYPHWASH_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHWASH_WINE64})
  endif()
endif()
