# Cross-build of the PC side for 32-bit Windows with Debian's mingw-w64.
# The posix thread model of the compiler gives std::thread and std::mutex;
# everything the programs need from the compiler's run-time (libstdc++,
# libgcc, winpthread) is linked in, so qzdll.dll and the tools run without
# any other DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QZ_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QZ_MINGW_PREFIX}-gcc-posix ${QZ_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QZ_MINGW_PREFIX}-g++-posix ${QZ_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QZ_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# Windows XP and later: the Win32 calls used are all there.
add_compile_definitions(WINVER=0x0501 _WIN32_WINNT=0x0501)
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)  # localtime_r
