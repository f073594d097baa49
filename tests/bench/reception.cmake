kvx_add_benchmark(reception kvx_app kvx_app_forms)
add_dependencies(bench_reception kvx_data)
target_compile_definitions(bench_reception PRIVATE KVX_PROGRAM_DIR="${KVX_PROGRAM_DIR}")
