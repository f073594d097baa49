kvx_add_fuzzer(codec kvx_receiver)
target_compile_definitions(fuzz_codec PRIVATE KVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
