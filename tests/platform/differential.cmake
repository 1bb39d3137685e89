# The same key scripts through the field book built for this host and through
# its ARM7 image on the emulated terminal: the screens at every key wait and
# every file of the flash root must be identical. Prints the emulated
# instructions of each script (and per station where a script says how many
# stations it observes, in a line "# stations: N"). A line "# shows: TEXT" wants TEXT on a screen of the run,
# so that a script that no longer reaches an operation fails.
# With the image's ELF file beside it (IMAGE with .elf for .bin) and the ARM
# tools at hand, the deepest the image's stack went is printed too, and a
# stack that went below its start fails the run.
#   cmake -DFIELDBOOK=... -DIMAGE=... -DWORK=... -DSCRIPTS=DIR -P differential.cmake
# runs every DIR/*.keys.
set(clock "2026-12-11 09:00:00")

# The screen printed at key wait `wait` in `out`, into `var`.
function(screen_at wait out var)
  string(FIND "${out}" "-- key wait ${wait}\n" at)
  if(at LESS 0)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${out}" ${at} -1 rest)
  string(LENGTH "-- key wait ${wait}\n" skip)
  string(SUBSTRING "${rest}" ${skip} -1 rest)
  string(FIND "${rest}" "-- key wait" end)
  string(SUBSTRING "${rest}" 0 ${end} screen)
  set(${var} "${screen}" PARENT_SCOPE)
endfunction()

# The start and size of the image's stack, from its ELF file, when there.
set(stack_start "")
string(REGEX REPLACE "\\.bin$" ".elf" elf "${IMAGE}")
find_program(ARM_NM arm-none-eabi-nm)
if(ARM_NM AND EXISTS "${elf}" AND NOT elf STREQUAL IMAGE)
  execute_process(COMMAND ${ARM_NM} -S ${elf} OUTPUT_VARIABLE symbols)
  if(symbols MATCHES "([0-9a-f]+) ([0-9a-f]+) [Bb] __qz_stack\n")
    math(EXPR stack_start "0x${CMAKE_MATCH_1}")
    math(EXPR stack_size "0x${CMAKE_MATCH_2}")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
file(GLOB scripts ${SCRIPTS}/*.keys)
if(NOT scripts)
  message(FATAL_ERROR "no key scripts in ${SCRIPTS}")
endif()
foreach(script ${scripts})
  get_filename_component(name ${script} NAME_WE)
  set(host_root ${WORK}/${name}/host)
  set(image_root ${WORK}/${name}/image)
  file(MAKE_DIRECTORY ${host_root} ${image_root})
  execute_process(COMMAND ${FIELDBOOK} --root ${host_root} --keys ${script} --screens
                          --clock ${clock} --frozen-clock
                  RESULT_VARIABLE rc OUTPUT_VARIABLE host_out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the host build failed (${rc}): ${err}")
  endif()
  execute_process(COMMAND ${FIELDBOOK} --image ${IMAGE} --root ${image_root} --keys ${script}
                          --screens --stats --clock ${clock} --frozen-clock
                  RESULT_VARIABLE rc OUTPUT_VARIABLE image_out ERROR_VARIABLE image_err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the image failed (${rc}): ${image_err}")
  endif()
  # The image's run ends with its figures; everything before them must match.
  string(REGEX MATCH "emulated: ([0-9]+) instructions, ([0-9]+) services\n$" figures "${image_out}")
  if(NOT figures)
    message(FATAL_ERROR "${name}: the image printed no figures")
  endif()
  set(instructions ${CMAKE_MATCH_1})
  set(services ${CMAKE_MATCH_2})
  string(REGEX REPLACE "emulated: [^\n]*\n$" "" image_out "${image_out}")
  if(NOT host_out STREQUAL image_out)
    file(WRITE ${WORK}/${name}/host.txt "${host_out}")
    file(WRITE ${WORK}/${name}/image.txt "${image_out}")
    message(FATAL_ERROR "${name}: the screens differ; see diff ${WORK}/${name}/host.txt "
                        "${WORK}/${name}/image.txt")
  endif()
  string(REGEX MATCHALL "-- key wait" waits "${host_out}")
  list(LENGTH waits waits)
  if(waits LESS 5)
    message(FATAL_ERROR "${name}: only ${waits} key waits; the script did not run")
  endif()
  file(STRINGS ${script} shows REGEX "^# shows: " ENCODING UTF-8)
  foreach(line ${shows})
    string(REGEX REPLACE "^# shows: " "" text "${line}")
    string(FIND "${host_out}" "${text}" at)
    if(text STREQUAL "" OR at LESS 0)
      message(FATAL_ERROR "${name}: no screen shows \"${text}\"; the script missed it")
    endif()
  endforeach()
  execute_process(COMMAND diff -r ${host_root} ${image_root} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the flash roots differ:\n${out}")
  endif()
  file(GLOB_RECURSE files ${host_root}/*)
  list(LENGTH files count)
  message(STATUS "${name}: ${waits} screens and ${count} files identical; emulated "
                 "${instructions} instructions and ${services} services")
  if(stack_start AND image_err MATCHES "lowest stack pointer (0x[0-9a-f]+)")
    math(EXPR deepest "${stack_start} + ${stack_size} - ${CMAKE_MATCH_1}")
    if(deepest GREATER stack_size)
      message(FATAL_ERROR "${name}: the stack went ${deepest} bytes deep, below its "
                          "${stack_size} bytes")
    endif()
    message(STATUS "${name}: the stack went ${deepest} of its ${stack_size} bytes deep")
  endif()
  file(STRINGS ${script} stations REGEX "^# stations: [0-9]+ from key wait [0-9]+ to [0-9]+")
  if(stations)
    string(REGEX MATCH "([0-9]+) from key wait ([0-9]+) to ([0-9]+)" _ "${stations}")
    set(count ${CMAKE_MATCH_1})
    set(from ${CMAKE_MATCH_2})
    set(to ${CMAKE_MATCH_3})
    # The bounds must still be the first screens of the first station and of
    # the one after the last, or the figure would count something else.
    screen_at(${from} "${host_out}" first_screen)
    screen_at(${to} "${host_out}" last_screen)
    math(EXPR next "${count} + 1")
    # The station number ends in a blank of its field or the frame.
    if(NOT first_screen MATCHES "测站:1[ -]" OR NOT last_screen MATCHES "测站:${next}[ -]")
      message(FATAL_ERROR "${name}: key waits ${from} and ${to} are not the starts of stations "
                          "1 and ${next}; correct the line '# stations:'")
    endif()
    string(REGEX MATCH "at key wait ${from}: ([0-9]+) instructions" _ "${image_err}")
    set(first ${CMAKE_MATCH_1})
    string(REGEX MATCH "at key wait ${to}: ([0-9]+) instructions" _ "${image_err}")
    set(last ${CMAKE_MATCH_1})
    if(NOT first OR NOT last)
      message(FATAL_ERROR "${name}: no instruction counts at key waits ${from} and ${to}")
    endif()
    math(EXPR per "(${last} - ${first}) / ${count}")
    message(STATUS "${name}: ${per} emulated instructions per station (${count} stations)")
  endif()
endforeach()
