# Checks the clock module's object: its functions and MEM_REG under their
# plain names, gp2x_memregs left to the linking program, nothing else global.
cmake_minimum_required(VERSION 3.16)

set(functions
    zerlin_init zerlin_deinit save_system_regs load_system_regs get_freq_920_CLK
    get_920_Div set_920_Div get_display_clock_div set_display_clock_div set_FCLK
    set_DCLK_Div Disable_Int_940 Disable_940 get_status_UCLK get_status_ACLK
    set_status_UCLK set_status_ACLK set_display set_speed_clock get_speed_clock)

execute_process(COMMAND ${NM} ${OBJECT} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} ${OBJECT} failed: ${result}")
endif()

set(defined "")
set(undefined "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z?]) (.+)$")
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(type STREQUAL "U")
      list(APPEND undefined "${name}")
    elseif(type MATCHES "^[A-Z]$")
      list(APPEND defined "${type} ${name}")
    endif()
  endif()
endforeach()

set(errors "")
foreach(f IN LISTS functions)
  if(NOT "T ${f}" IN_LIST defined)
    string(APPEND errors "missing T ${f}\n")
  endif()
endforeach()
if(NOT "B MEM_REG" IN_LIST defined AND NOT "C MEM_REG" IN_LIST defined
   AND NOT "D MEM_REG" IN_LIST defined)
  string(APPEND errors "missing global MEM_REG\n")
endif()
if(NOT "gp2x_memregs" IN_LIST undefined)
  string(APPEND errors "gp2x_memregs is not left undefined\n")
endif()
foreach(entry IN LISTS defined)
  string(REGEX REPLACE "^. " "" name "${entry}")
  # Names starting with "__" belong to the compiler's runtime (sanitizers).
  if(NOT name IN_LIST functions AND NOT name STREQUAL "MEM_REG" AND NOT name MATCHES "^__")
    string(APPEND errors "unexpected global ${entry}\n")
  endif()
endforeach()

if(errors)
  message(FATAL_ERROR "${OBJECT}:\n${errors}${listing}")
endif()
message(STATUS "symbols of ${OBJECT} are as expected")
