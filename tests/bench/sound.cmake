kvx_add_benchmark(sound kvx_monitor)
