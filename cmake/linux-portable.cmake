# The portable Linux program: built for this same x86-64 Linux against the static Qt of
# scripts/qt-linux.sh, whose host tools (moc, rcc, uic) are Debian's, as for Windows.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-portable.cmake -DQT_HOST_PATH=/usr ...
# Naming the system makes CMake treat the build as a cross build, which is what keeps Qt from
# building its own tools and makes the project take them from QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
find_program(CMAKE_C_COMPILER NAMES gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)

# The compiler's run time goes into the executable: another distribution's libstdc++ may be
# older than this one's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
