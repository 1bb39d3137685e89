# Cross-compiles the terminal side for the ARM7 target: the libraries, qzlib.lib
# with the start-up object, and the field book linked as a terminal image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_AR arm-none-eabi-ar)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The ARM instruction set; -DQZ_THUMB=ON builds the Thumb set instead (the
# start-up object stays ARM code, the linker joins the two), for comparing
# their size and speed (README, "The field book as a terminal image").
if(QZ_THUMB)
  set(qz_instruction_set -mthumb)
else()
  set(qz_instruction_set -marm)
endif()
# Every function and datum in its own section, so that an image keeps only
# what it uses.
set(CMAKE_C_FLAGS_INIT "-mcpu=arm7tdmi ${qz_instruction_set} -ffunction-sections -fdata-sections")
# The terminal runs one thread: local statics need no guard.
set(CMAKE_CXX_FLAGS_INIT
    "-mcpu=arm7tdmi ${qz_instruction_set} -ffunction-sections -fdata-sections -fno-threadsafe-statics")
set(QZ_ARM ON CACHE BOOL "building for the ARM7 terminal" FORCE)
