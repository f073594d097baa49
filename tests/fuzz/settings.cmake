kvx_add_fuzzer(settings kvx_app)
target_compile_definitions(fuzz_settings PRIVATE KVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
