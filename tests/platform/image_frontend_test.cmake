# fieldbook --image: the test application sent to the flash root runs by its
# terminal path, and a guest that faults ends the simulator with one line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/flash)
configure_file(${GUEST} ${WORK}/flash/APP.HEX COPYONLY)
# The first key chooses the application's check: k echoes keys until Enter.
file(WRITE ${WORK}/echo.keys "raw:0x6B 1 2 raw:0x45\n")
execute_process(COMMAND ${FIELDBOOK} --image /FLASH/APP.HEX --keys echo.keys --stats
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "the application ended\n\\+-+\\+\n\\|12 "
   OR NOT out MATCHES "emulated: [1-9][0-9]* instructions, [1-9][0-9]* services")
  message(FATAL_ERROR "the echo run gave ${rc}: ${err}\n${out}")
endif()

# w: a store outside the guest's memory.
file(WRITE ${WORK}/wild.keys "raw:0x77\n")
execute_process(COMMAND ${FIELDBOOK} --image flash/APP.HEX --keys wild.keys
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES
   "^fieldbook: the image stopped: write of 4 bytes at 0x90000000[^\n]*last service _GetKeyExt \\(8/0\\)\n$")
  message(FATAL_ERROR "the wild store gave ${rc}: ${err}")
endif()

# Refused before anything runs.
foreach(args "--image;/FLASH/../APP.HEX" "--image;missing.bin" "--image;flash/APP.HEX;--geometry;16x8")
  execute_process(COMMAND ${FIELDBOOK} ${args} --keys echo.keys WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "^fieldbook: [^\n]*\n$")
    message(FATAL_ERROR "'${args}' gave ${rc}: ${err}")
  endif()
endforeach()
