kvx_add_benchmark(grid kvx_app_forms)
