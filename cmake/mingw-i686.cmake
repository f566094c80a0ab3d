# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VORMA32_MINGW_TRIPLE i686-w64-mingw32)
# The posix flavour of the compiler: its libstdc++ has std::mutex and thread_local support
# (the win32 flavour of GCC 12 lacks std::mutex). The threading library it pulls in
# (winpthread) is linked statically into every binary.
find_program(CMAKE_C_COMPILER NAMES ${VORMA32_MINGW_TRIPLE}-gcc-posix ${VORMA32_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VORMA32_MINGW_TRIPLE}-g++-posix ${VORMA32_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VORMA32_MINGW_TRIPLE}-windres REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${VORMA32_MINGW_TRIPLE}-objdump)
find_program(CMAKE_AR NAMES ${VORMA32_MINGW_TRIPLE}-gcc-ar-posix ${VORMA32_MINGW_TRIPLE}-gcc-ar ${VORMA32_MINGW_TRIPLE}-ar)
find_program(CMAKE_RANLIB NAMES ${VORMA32_MINGW_TRIPLE}-gcc-ranlib-posix ${VORMA32_MINGW_TRIPLE}-gcc-ranlib ${VORMA32_MINGW_TRIPLE}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${VORMA32_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles are computed in SSE2 registers as IEEE doubles, never in the x87's extended
# precision, so that results do not depend on register spills or the host's precision setting.
# Windows keeps the stack only 4-byte aligned, so functions that need more realign it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
# Every binary carries its own C++ and threading runtimes, and uses the system's msvcrt.dll for
# C: it loads from a bare folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
