kvx_add_benchmark(download kvx_link kvx_link_forms kvx_app Qt6::Widgets)
target_sources(bench_download PRIVATE MinimalSerialLoop.cpp MinimalTcpClient.cpp)
add_dependencies(bench_download rxsim kvsock kvsock2 kvx_data)
target_compile_definitions(bench_download PRIVATE
  KVX_PROGRAM_DIR="${KVX_PROGRAM_DIR}"
  KVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
