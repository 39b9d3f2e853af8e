# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPAPERDESK_GUI=OFF ...
# The posix thread flavour of the compiler is used: it has the whole of <thread> and <mutex>.
# Executables link libstdc++, libgcc and winpthreads statically, so that they run on Windows
# (and under Wine) without any DLL of the compiler beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${mingw_prefix}-gcc-posix ${mingw_prefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_prefix}-g++-posix ${mingw_prefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_prefix}-windres)

# Libraries and headers come from the mingw-w64 sysroot and the folders named in
# CMAKE_FIND_ROOT_PATH (say, GoogleTest built for Windows); programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# mingw-w64's g++ 12 reports std::variant members holding a std::vector as maybe uninitialized
# where the Linux g++ 12 does not (a false positive of its optimiser): a warning, not an error.
set(CMAKE_CXX_FLAGS_INIT "-Wno-error=maybe-uninitialized")

# Wine runs the test executables; tests registered with add_test use it.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(wine_program NAMES wine64 wine PATHS /usr/lib/wine)
    if(wine_program)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_program})
    endif()
endif()
