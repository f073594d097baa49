# cmake -DKVX_ROOT=<source tree> -DWORK=<scratch folder> -DGENERATOR=<generator> -DCXX=<compiler>
#       -DQT_DIR=<Qt6_DIR> -P UiRebuild.cmake
# Builds the one-layout project of tests/data/ui_rebuild once, renames the control its code uses in
# the layout and builds once more: that build must fail on the old name. A build that passed would
# have compiled the code against the old layout header.
file(REMOVE_RECURSE ${WORK})
file(COPY ${KVX_ROOT}/tests/data/ui_rebuild/ DESTINATION ${WORK}/source)

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(result ${result} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(configure ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DQt6_DIR=${QT_DIR} -DKVX_ROOT=${KVX_ROOT})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The scratch project does not configure:\n${out}")
endif()
run(build ${CMAKE_COMMAND} --build ${WORK}/build)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The scratch project does not build:\n${out}")
endif()

set(layout ${WORK}/source/src/scratch/forms/Panel.ui)
file(READ ${layout} text)
string(REPLACE "name=\"NameLabel\"" "name=\"RenamedLabel\"" text "${text}")
file(WRITE ${layout} "${text}")
run(rebuild ${CMAKE_COMMAND} --build ${WORK}/build)
if(result EQUAL 0)
  message(FATAL_ERROR "The first build after renaming a control in a layout passed: "
                      "the code that uses the control was not compiled again.")
endif()
if(NOT out MATCHES "NameLabel")
  message(FATAL_ERROR "The build after the rename failed, but not on the renamed control:\n${out}")
endif()
message(STATUS "The first build after the rename failed on the old name, as it should")
