# Checks that PROGRAM carries libvterm in itself: no shared libvterm among the
# libraries it needs, and the library's entry point defined in the program.
# Usage: cmake -DREADELF=readelf -DPROGRAM=path -P check_linked.cmake
execute_process(COMMAND ${READELF} -d -W ${PROGRAM} RESULT_VARIABLE failed
                OUTPUT_VARIABLE dynamic ERROR_VARIABLE dynamic)
if(failed)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed:\n${dynamic}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*libvterm")
  message(FATAL_ERROR "${PROGRAM} needs a shared libvterm:\n${dynamic}")
endif()
execute_process(COMMAND ${READELF} -s -W ${PROGRAM} RESULT_VARIABLE failed
                OUTPUT_VARIABLE symbols ERROR_VARIABLE symbols)
if(failed OR NOT symbols MATCHES "FUNC +GLOBAL +[A-Z]+ +[0-9]+ vterm_input_write\n")
  message(FATAL_ERROR "${PROGRAM} does not define vterm_input_write")
endif()
message(STATUS "${PROGRAM} carries libvterm in itself")
