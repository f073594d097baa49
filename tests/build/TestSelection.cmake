# cmake -DKVX_ROOT=<source tree> -DWORK=<scratch folder> -P TestSelection.cmake
# scripts/TestTargets.cmake picks the programs of the selected tests: from what ctest lists (a written
# CTestTestfile.cmake with a built test program, a fuzz target not built, a script test that requires
# the program, and the stand-ins of two test programs not built) and from the test names of the sources of
# tests/data/test_select/, where test_alpha and test_beta are not built.
file(REMOVE_RECURSE ${WORK})
set(build ${WORK}/build)
file(WRITE ${build}/tests/test_gamma "")
file(WRITE ${build}/CTestTestfile.cmake "
add_test(fuzz_one \"${build}/fuzz/fuzz_one\")
set_tests_properties(fuzz_one PROPERTIES LABELS fuzz)
add_test(Script.NeedsTheProgram \"${CMAKE_COMMAND}\" -P none.cmake)
set_tests_properties(Script.NeedsTheProgram PROPERTIES LABELS build REQUIRED_FILES \"${build}/program/prog\")
add_test(Built.Case \"${build}/tests/test_gamma\")
set_tests_properties(Built.Case PROPERTIES LABELS gamma)
add_test(test_alpha_NOT_BUILT test_alpha_NOT_BUILT)
add_test(test_beta_NOT_BUILT test_beta_NOT_BUILT)
")

# Each: the options (blanks between them), the targets expected.
set(cases
  "-R Alpha|test_alpha"
  "-R AlphaFixture.AlsoWorks|test_alpha"
  "-L beta|test_beta"
  "-L fuzz|fuzz_one"
  "-R NeedsTheProgram|prog"
  "-R Built.Case|test_gamma"
  "-R Rows/Table.Holds/FullRow|test_beta"
  "-R Script|Alpha|prog test_alpha"
  "-R ^Works|test_alpha test_beta"
  "-L alpha -R Holds|test_alpha"
  "-R NoSuchName|test_alpha test_beta")
set(failures "")
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" bar REVERSE)
  string(SUBSTRING "${c}" 0 ${bar} filters)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${c}" ${bar} -1 expected)
  string(REPLACE " " ";" filters "${filters}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DKVX_SOURCE=${KVX_ROOT}/tests/data/test_select -DKVX_BUILD=${build}
                          "-DKVX_FILTERS=${filters}" -P ${KVX_ROOT}/scripts/TestTargets.cmake
                  OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT got STREQUAL expected)
    list(APPEND failures "${filters}: expected \"${expected}\", got \"${got}\"")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Wrong programs for the selected tests:\n  ${text}")
endif()
