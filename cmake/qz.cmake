# Helpers shared by the folders.

# Terminal-side code is restrained C++ for a small ARM7: no exceptions, no
# RTTI, and its texts compiled to the terminal's GBK code page.
set(QZ_TERMINAL_FLAGS -fno-exceptions -fno-rtti -fexec-charset=GBK)

function(qz_terminal_target target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${QZ_TERMINAL_FLAGS}>
    $<$<COMPILE_LANGUAGE:C>:-fexec-charset=GBK>)
endfunction()

# A GoogleTest program from its sources; its cases become CTest tests,
# carrying the label given with LABEL (ctest -L / -LE select by labels;
# scripts/test runs the power-cut runner, label powercut, on its own).
# One label only: CMake's test discovery cannot hand a list to every case.
function(qz_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "")
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE GTest::gtest_main)
  if(arg_LABEL)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${arg_LABEL})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# A GoogleTest program for terminal-side code: its literals are GBK as well,
# so that it compares the bytes the terminal shows and stores.
#   qz_terminal_test(TARGET SOURCES... [LABEL label])
function(qz_terminal_test target)
  qz_gtest(${target} ${ARGN})
  target_compile_options(${target} PRIVATE -fexec-charset=GBK)
endfunction()

# A GoogleTest program for PC-side code (UTF-8 literals).
#   qz_pc_test(TARGET SOURCES... [LABEL label])
function(qz_pc_test target)
  qz_gtest(${target} ${ARGN})
endfunction()
