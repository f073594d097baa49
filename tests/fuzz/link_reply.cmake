kvx_add_fuzzer(link_reply kvx_link)
target_compile_definitions(fuzz_link_reply PRIVATE KVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
