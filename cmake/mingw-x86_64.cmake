# Cross-build for 64-bit Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-x86-64). The
# -posix compilers provide std::thread; static linking makes the .exe run on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run the .exe under Wine's 64-bit loader when it is there (Debian: wine64), which wants a
# prefix of its own, apart from a 32-bit one.
find_program(MATCHCOUNT_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(MATCHCOUNT_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MATCHCOUNT_WINE64})
endif()
