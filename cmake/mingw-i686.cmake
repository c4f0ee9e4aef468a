# Cross-build for 32-bit Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-i686). The
# -posix compilers provide std::thread; static linking makes the .exe run on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# SSE2, which every x86 processor since the Pentium 4 and the Athlon 64 has, and which
# Microsoft's compiler assumes for 32-bit code by default: the lines of groups go out with
# streaming stores, and copies and searches take sixteen bytes at a time.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")

# Tests run the .exe under Wine when it is there.
find_program(MATCHCOUNT_WINE wine)
if(MATCHCOUNT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MATCHCOUNT_WINE})
endif()
