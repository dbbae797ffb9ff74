# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, so that
# std::thread and std::mutex work). Programs link the C and C++ runtimes statically: nothing needs
# to be shipped beside them but Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORALT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORALT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORALT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORALT_MINGW}-windres)

# Libraries and headers come from the mingw tree and from the dependencies built for it
# (scripts/windows/deps.sh, handed in as ZORALT_WINDOWS_DEPS); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORALT_MINGW} ${ZORALT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the mingw tree also holds import libraries of DLLs (zlib's) that a
# Windows machine would not have.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run through Wine (scripts/windows.sh runs CTest inside a private Wine session),
# their output through a file (scripts/windows/wine-run says why).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run)
