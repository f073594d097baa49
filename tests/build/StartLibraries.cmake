# Fails when PROGRAM names, among the libraries loaded before it starts, one
# of LATER (a ;-list of name stems): those are loaded when first used, so
# that their loading and relocations do not delay the first window.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no library needed by ${PROGRAM}: the dynamic section was not read")
endif()
foreach(stem IN LISTS LATER)
  foreach(entry IN LISTS needed)
    if(entry MATCHES "\\[(${stem}\\.so[^]]*)\\]")
      message(SEND_ERROR "${PROGRAM} loads ${CMAKE_MATCH_1} at start")
    endif()
  endforeach()
endforeach()
