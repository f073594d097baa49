# cmake -DKVX_ROOT=<source tree> -DWORK=<scratch folder> -DGENERATOR=<generator> -DCXX=<compiler>
#       -DQT_DIR=<Qt6_DIR> -DCASE=layout|include -P ScratchBuild.cmake
# Builds the small project of tests/data/build_scratch once, makes one edit and builds twice more;
# both builds must fail on the edit. A build that passed would have let the edit through unseen.
#   layout:   the control its code uses is renamed in the .ui: the code must be compiled again.
#   include:  a platform file includes a receiver header: the folder-order check must run.
#   resolved: the same include spelled from the current folder ("./receiver/..."), which the
#             compiler finds through the tree's include path: the check of the opened files must
#             see it.
# The second build shows that a failed check is not taken as done.
# A folder of its own for each run: copies of the suite that run side by side must not build in each
# other's.
string(RANDOM LENGTH 12 run)
set(WORK ${WORK}/${run})
file(REMOVE_RECURSE ${WORK})
file(COPY ${KVX_ROOT}/tests/data/build_scratch/ DESTINATION ${WORK}/source)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(result ${result} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DQt6_DIR=${QT_DIR} -DKVX_ROOT=${KVX_ROOT})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The scratch project does not configure:\n${out}")
endif()
run(${CMAKE_COMMAND} --build ${WORK}/build)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The scratch project does not build:\n${out}")
endif()

if(CASE STREQUAL "layout")
  set(edited ${WORK}/source/src/platform/forms/Panel.ui)
  file(READ ${edited} text)
  string(REPLACE "name=\"NameLabel\"" "name=\"RenamedLabel\"" text "${text}")
  file(WRITE ${edited} "${text}")
  set(expected "NameLabel")
elseif(CASE STREQUAL "include")
  file(APPEND ${WORK}/source/src/platform/Str.cpp "#include \"receiver/Device.h\"\n")
  set(expected "platform/Str.cpp includes receiver/Device.h: receiver comes after platform")
elseif(CASE STREQUAL "resolved")
  file(APPEND ${WORK}/source/src/platform/Str.cpp "#include \"./receiver/Device.h\"\n")
  set(expected "platform/Str.cpp opens receiver/Device.h: receiver comes after platform")
else()
  message(FATAL_ERROR "Unknown case ${CASE}")
endif()
foreach(build first second)
  run(${CMAKE_COMMAND} --build ${WORK}/build)
  if(result EQUAL 0)
    message(FATAL_ERROR "The ${build} build after the ${CASE} edit passed:\n${out}")
  endif()
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "The ${build} build after the ${CASE} edit failed, but not on the edit:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "Both builds after the ${CASE} edit failed on it, as they should")
