kvx_add_benchmark(online kvx_link kvx_app)
add_dependencies(bench_online rxsim kvsock kvsock2 kvx_data)
target_compile_definitions(bench_online PRIVATE KVX_PROGRAM_DIR="${KVX_PROGRAM_DIR}")
