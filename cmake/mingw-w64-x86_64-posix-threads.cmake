# The Windows save tests' cross build: GoogleTest needs std::mutex, which Debian's MinGW-w64
# GCC has only in its POSIX threads variant. The game itself is built with the default
# (Win32 threads), which needs no thread library beside it.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
