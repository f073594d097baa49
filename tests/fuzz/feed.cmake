# The in-memory socket library the socket fuzzers load in place of kvsock.
add_library(kvsock_feed SHARED feed/kvsock_feed.cpp)
set_target_properties(kvsock_feed PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
                                             CXX_VISIBILITY_PRESET hidden)
target_include_directories(kvsock_feed PRIVATE ${CMAKE_SOURCE_DIR}/src)
# Part of the harness, not of the code under test; loaded at run time, it
# could not reach the fuzzer's coverage hooks anyway.
target_compile_options(kvsock_feed PRIVATE -fno-sanitize=fuzzer-no-link)

function(kvx_add_socket_fuzzer name)
  kvx_add_fuzzer(${name} kvx_transport ${CMAKE_DL_LIBS})
  add_dependencies(fuzz_${name} kvsock_feed)
  target_compile_definitions(fuzz_${name} PRIVATE KVX_SOCKET_FEED="$<TARGET_FILE:kvsock_feed>")
endfunction()
