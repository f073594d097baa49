kvx_add_benchmark(monitoring kvx_app kvx_app_forms kvx_rxsim)
add_dependencies(bench_monitoring kvsock kvsock2 kvx_data)
target_compile_definitions(bench_monitoring PRIVATE KVX_PROGRAM_DIR="${KVX_PROGRAM_DIR}")
